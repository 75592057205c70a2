#pragma once
// An integer spin edit bound to an integer field. Buttons and arrow keys
// step by 1, page keys by 10. Without limits any integer can be entered;
// with limits the buttons stay inside them, a typed value outside is
// corrected to the nearer bound when the edit is left (and Corrected says
// so), and the edit is at least as wide as it must be to show each limit in
// full beside its buttons. An empty field shows a blank edit. Typing or
// stepping asks for edit mode at once; the value reaches the field when the
// edit is left.
#include "BoundEditor.h"
#include "shared/data/ValueLimits.h"

#include <QSpinBox>
#include <optional>

class TDataMapper;

class TDBSpinEdit : public QSpinBox, public TBoundEditor {
    Q_OBJECT

  public:
    TDBSpinEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent);

    void SetLimits(int minimum, int maximum);
    void SetLimits(ValueLimits limits) { SetLimits(limits.min, limits.max); }
    std::optional<ValueLimits> Limits() const { return limits_; }
    // What the user calls the value, for the words about a correction.
    void SetCaption(const QString& caption) { caption_ = caption; }
    const QString& Caption() const { return caption_; }
    void ShowValue(const QVariant& value) override;
    QVariant EditValue() const override;
    QWidget* Widget() override { return this; }

    void stepBy(int steps) override;

  signals:
    // A typed value outside the limits was replaced by the nearer bound.
    void Corrected(int typed, int stored);

  protected:
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    StepEnabled stepEnabled() const override;

  private:
    bool beginChange();
    bool isBlank() const;
    int limited(int value) const;
    // Widens the edit to show the widest limit in the font it has now.
    void fitWidth();
    TDataMapper& mapper_;
    std::optional<ValueLimits> limits_;
    QString caption_;
};
