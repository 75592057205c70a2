#pragma once
// A bound text edit with one ellipsis button inside its right end, its
// default button: a click on it, or Ctrl+Enter in the edit, emits
// ButtonClick(0). The button takes no focus, so the typed text stays in the
// edit while the button's handler runs.
#include "DBTextEdit.h"

class QToolButton;

class TDBButtonEdit : public TDBTextEdit {
    Q_OBJECT

  public:
    TDBButtonEdit(TDataMapper& mapper, const QString& fieldName, QWidget* parent);
    QToolButton* Button() const { return button_; }

  signals:
    void ButtonClick(int buttonIndex);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QToolButton* button_;
};
