#pragma once
// The controls of one task, in their places and tab order, bound through
// `mapper` to the fields of the task table. The grid holds one live panel
// for the current task and one more whose picture it draws for the others.
#include <QFrame>

class TDataMapper;
class TDBButtonEdit;
class TDBCheckBox;
class TDBSpinEdit;
class TDBTaskNumber;
class QLabel;

class TTaskPanel : public QFrame {
    Q_OBJECT

  public:
    TTaskPanel(TDataMapper& mapper, QWidget* parent);

    // Current panel or a drawn copy of another task's panel.
    void SetCurrent(bool current);
    // Draws the focus rectangle of the grid around the panel.
    void SetFocusFrame(bool shown);
    QWidget* FirstControl() const;

    TDBCheckBox* cxDBCheckBox1;
    TDBButtonEdit* SourceEdit;
    TDBButtonEdit* cxDBButtonEdit2;
    TDBButtonEdit* cxDBButtonEdit3;
    QLabel* cxLabel1;
    QLabel* cxLabel2;
    QLabel* cxLabel3;
    TDBCheckBox* cxDBCheckBox3;
    TDBCheckBox* cxDBCheckBox4;
    TDBSpinEdit* cxDBSpinEdit1;
    QLabel* cxLabel4;
    TDBCheckBox* BlankPageDBCheckBox;
    TDBSpinEdit* cxDBSpinEdit4;
    TDBCheckBox* cxDBCheckBox2;
    // Not in the tab order: it shows the task's ID.
    TDBTaskNumber* TaskNumberLabel;

  signals:
    // A press on the panel itself, not on one of its controls.
    void pressed();

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // A check box or label takes the width of its caption in the font
    // that it has now.
    void fitCaptions();
    bool focusFrame_ = false;
};
