/*
 * Builds the controls of one task at fixed places, binds them to their fields through the mapper,
 * and paints the panel's background and focus frame. The constructor does the whole layout;
 * afterwards the owner steers the look with SetCurrent and SetFocusFrame and learns of clicks
 * through the signal pressed. A change of font arrives in changeEvent, which has the captions
 * measured and aligned again.
 */
#include "TaskPanel.h"

#include "DBButtonEdit.h"
#include "DBCheckBox.h"
#include "DBSpinEdit.h"
#include "DBTaskNumber.h"

#include "Placement.h"
#include "shared/data/Schema.h"
#include "shared/data/ValueLimits.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <utility>

TTaskPanel::TTaskPanel(TDataMapper& mapper, QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Without this the Window colour that SetCurrent puts into the palette would not be filled in
    // behind the controls.
    setAutoFillBackground(true);
    // Inside a scroll area's viewport it would take the viewport's role.
    setBackgroundRole(QPalette::Window);
    // The panel itself takes no focus by Tab or click; its controls do.
    setFocusPolicy(Qt::NoFocus);

    cxDBCheckBox1 = place(new TDBCheckBox("Aktiver Task", mapper, "Aktiv", this), 16, 8);
    SourceEdit = place(new TDBButtonEdit(mapper, "Source", this), 16, 31, 321);
    cxDBButtonEdit2 = place(new TDBButtonEdit(mapper, "Destination", this), 16, 58, 321);
    cxDBButtonEdit3 = place(new TDBButtonEdit(mapper, "Backup", this), 16, 85, 321);
    // The edits end at 337 (16 + 321), so captions at 343 leave a gap of six pixels. Each label
    // needs its edit to exist already.
    cxLabel1 = labelFor(SourceEdit, "Quell Verzeichnis", this, 343);
    cxLabel2 = labelFor(cxDBButtonEdit2, "Ziel Verzeichnis", this, 343);
    cxLabel3 = labelFor(cxDBButtonEdit3, "Backup Verzeichnis", this, 343);
    cxDBCheckBox3 = place(new TDBCheckBox("PDF A1b", mapper, "PDFA1", this), 460, 33);
    cxDBCheckBox4 =
        place(new TDBCheckBox("PDF mit Text nur kopieren", mapper, "PDFTextIgnore", this), 460, 60);
    cxDBSpinEdit1 = place(new TDBSpinEdit(mapper, "FileLiveTime", this), 460, 85, 45);
    // The result is dereferenced at once, so LimitsOf must know this pair of table and field; a
    // renamed field has to be changed there too.
    cxDBSpinEdit1->SetLimits(*LimitsOf(schema::TaskTableName, "FileLiveTime"));
    cxLabel4 = labelFor(cxDBSpinEdit1, "Mindestalter der Datei (min)", this, 511);
    BlankPageDBCheckBox =
        place(new TDBCheckBox("Leerseiten entfernen ->", mapper, "BlankPageDel", this), 540, 32);
    cxDBSpinEdit4 = place(new TDBSpinEdit(mapper, "BlankPageTol", this), 700, 31, 45);
    cxDBSpinEdit4->SetLimits(*LimitsOf(schema::TaskTableName, "BlankPageTol"));
    cxDBSpinEdit4->setToolTip("Leerseiten Toleranz.\nKleiner Wert = wenig Toleranz");
    // Reads the text of cxLabel4, so it has to come after that label is made. The tolerance edit
    // has no label of its own, and its caption is written out.
    cxDBSpinEdit1->SetCaption(cxLabel4->text());
    cxDBSpinEdit4->SetCaption("Leerseiten Toleranz");
    cxDBCheckBox2 = place(
        new TDBCheckBox("Backup nach Datum organisieren", mapper, "BackupDateDir", this), 16, 115);
    // Above the folders' captions, on the free top row: which task this is.
    TaskNumberLabel = place(new TDBTaskNumber(mapper, "ID", this), 343, 9);

    // Components carry the names of the layout.
    const std::pair<QWidget*, const char*> names[] = {{cxDBCheckBox1, "cxDBCheckBox1"},
                                                      {SourceEdit, "SourceEdit"},
                                                      {cxDBButtonEdit2, "cxDBButtonEdit2"},
                                                      {cxDBButtonEdit3, "cxDBButtonEdit3"},
                                                      {cxLabel1, "cxLabel1"},
                                                      {cxLabel2, "cxLabel2"},
                                                      {cxLabel3, "cxLabel3"},
                                                      {cxDBCheckBox3, "cxDBCheckBox3"},
                                                      {cxDBCheckBox4, "cxDBCheckBox4"},
                                                      {cxDBSpinEdit1, "cxDBSpinEdit1"},
                                                      {cxLabel4, "cxLabel4"},
                                                      {BlankPageDBCheckBox, "BlankPageDBCheckBox"},
                                                      {cxDBSpinEdit4, "cxDBSpinEdit4"},
                                                      {cxDBCheckBox2, "cxDBCheckBox2"},
                                                      {TaskNumberLabel, "TaskNumberLabel"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);

    // A new control that should be reached by Tab in its proper place belongs in this list as
    // well.
    QWidget* order[] = {cxDBCheckBox1, SourceEdit,    cxDBButtonEdit2, cxDBButtonEdit3,
                        cxDBCheckBox3, cxDBCheckBox4, cxDBSpinEdit1,   BlankPageDBCheckBox,
                        cxDBSpinEdit4, cxDBCheckBox2};
    // Links neighbours in pairs: ten controls give nine calls, and the bound i + 1 keeps the last
    // pair inside the array.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // A new panel starts in the colour of a task that is not current; the owner marks the current
    // one.
    SetCurrent(false);
}

QWidget* TTaskPanel::FirstControl() const {
    return cxDBCheckBox1;
}

void TTaskPanel::SetCurrent(bool current) {
    // The light 3-D colour for every task, a light blue for the current one
    // (the original's desktop colour has no meaning here).
    QPalette p = palette();
    // Only the Window colour is replaced in the copied palette; the other colours stay as they
    // were.
    p.setColor(QPalette::Window, current ? QColor(0xd5, 0xe4, 0xf7) : QColor(0xe3, 0xe3, 0xe3));
    setPalette(p);
}

void TTaskPanel::SetFocusFrame(bool shown) {
    // An unchanged state costs no repaint. Otherwise update only schedules one, and the frame
    // appears or goes with the next paintEvent.
    if (focusFrame_ == shown)
        return;
    focusFrame_ = shown;
    update();
}

void TTaskPanel::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the focus rectangle lies on top of the panel's own
    // frame.
    QFrame::paintEvent(event);
    if (!focusFrame_)
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Two pixels in from the frame on each side: contents of 100 by 50 give a rectangle of 96 by
    // 46.
    option.rect = contentsRect().adjusted(2, 2, -2, -2);
    option.backgroundColor = palette().color(QPalette::Window);
    // Styles such as Fusion draw a focus rectangle only after a focus move
    // by the keyboard; the grid's is shown whenever the grid has the focus,
    // a click included.
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TTaskPanel::mousePressEvent(QMouseEvent* event) {
    emit pressed();
    // An accepted press does not travel on to the parent widget. A press on a child that ignores
    // it, such as a plain label, arrives here too.
    event->accept();
}

void TTaskPanel::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaptions();
}

void TTaskPanel::fitCaptions() {
    // Direct children only, so that the inner widgets of a compound control keep the sizes it gave
    // them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child))
            child->adjustSize();
    // A second pass after the sizing, so that each caption is aligned with the size it will keep.
    for (QLabel* caption : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        alignToBuddy(caption);
}
