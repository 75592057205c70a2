/*
 * Lays the panels out from two things: the table's current record and top_, the first visible
 * index. Table signals and resizes go through relayout, which scrolls the current record into view
 * and places the live panel; the scroll bar changes only top_ and may leave that panel hidden.
 * Painting fills the one hidden copy row after row and draws its picture for the other records.
 * Keys and clicks reach the table through move, and the result comes back by the table's signals.
 */
#include "DBCtrlGrid.h"

#include "DataMapper.h"
#include "HandleException.h"
#include "TaskPanel.h"

#include "shared/data/DataSource.h"
#include "shared/data/Table.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent)
    : QAbstractScrollArea(parent), mapper_(std::make_unique<TDataMapper>()),
      copyMapper_(std::make_unique<TDataMapper>()) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(RowCount);

    panel_ = new TTaskPanel(*mapper_, viewport());
    panel_->SetCurrent(true);
    panel_->hide();
    connect(panel_, &TTaskPanel::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    // The copy is never shown: its picture is drawn for the other records.
    copy_ = std::make_unique<TTaskPanel>(*copyMapper_, nullptr);
    copy_->setAttribute(Qt::WA_DontShowOnScreen);
}

TDBCtrlGrid::~TDBCtrlGrid() {
    // Cut here, before the panel copy and the mappers are destroyed; QObject would drop the
    // connections only later, in its own destructor.
    for (auto& connection : connections_)
        disconnect(connection);
}

void TDBCtrlGrid::SetDataSource(TDataSource* dataSource) {
    for (auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    dataSource_ = dataSource;
    mapper_->SetDataSource(dataSource);
    // The copy does not follow the table: paintEvent fills it with a row each time it is needed.
    copyMapper_->SetDataSource(dataSource, false);
    if (TTable* t = table()) {
        // Connected after the live mapper's own slots, so on dataSetChanged the editors are
        // reloaded before the panel is placed. A changed field alone needs no new layout, only a
        // repaint.
        connections_.push_back(connect(t, &TTable::dataSetChanged, this, &TDBCtrlGrid::relayout));
        connections_.push_back(connect(t, &TTable::stateChanged, this, &TDBCtrlGrid::relayout));
        connections_.push_back(
            connect(t, &TTable::recordChanged, viewport(), qOverload<>(&QWidget::update)));
    }
    top_ = 0;
    relayout();
}

TTable* TDBCtrlGrid::table() const {
    return dataSource_ ? &dataSource_->DataSet() : nullptr;
}

int TDBCtrlGrid::PanelCount() const {
    TTable* t = table();
    if (!t || !t->Active())
        return 0;
    return std::max(t->RecordCount(), 1);
}

int TDBCtrlGrid::currentIndex() const {
    TTable* t = table();
    if (!t || !t->Active())
        return -1;
    // A negative record number becomes 0, the single panel of an empty table; -1 is kept for no
    // open table.
    return std::max(t->RecNo(), 0);
}

int TDBCtrlGrid::panelHeight() const {
    // At least 1, since mousePressEvent divides by it.
    return std::max(viewport()->height() / RowCount, 1);
}

QRect TDBCtrlGrid::PanelRect(int index) const {
    return QRect(0, (index - top_) * panelHeight(), viewport()->width(), panelHeight());
}

void TDBCtrlGrid::relayout() {
    // Setting the bar's range or value can call scrollContentsBy in the middle of this; the flag
    // keeps it from overwriting top_.
    layingOut_ = true;
    int count = PanelCount();
    int current = currentIndex();
    // With 10 records maxTop is 7. If record 5 is current and top_ is 0, top_ becomes 3 and panels
    // 3 to 5 show.
    int maxTop = std::max(count - RowCount, 0);
    top_ = std::clamp(top_, 0, maxTop);
    // Keep the current record in view, as the grid follows the data set.
    if (current >= 0) {
        if (current < top_)
            top_ = current;
        else if (current >= top_ + RowCount)
            top_ = current - RowCount + 1;
    }
    // The range goes first, as setValue clamps to the range in force.
    verticalScrollBar()->setRange(0, maxTop);
    verticalScrollBar()->setValue(top_);
    layingOut_ = false;

    bool visible = current >= top_ && current < top_ + RowCount && current >= 0;
    if (visible) {
        panel_->setGeometry(PanelRect(current));
        panel_->show();
    } else {
        panel_->hide();
    }
    // The copy has no parent to inherit a font from, and must match the live panel's size for its
    // picture to fit.
    copy_->setFont(font());
    copy_->resize(viewport()->width(), panelHeight());
    viewport()->update();
}

// Scrolling by the bar leaves the current record as it is, so the live panel can move out of view
// and is then hidden. The next relayout brings it back.
void TDBCtrlGrid::scrollContentsBy(int, int) {
    if (layingOut_)
        return;
    top_ = verticalScrollBar()->value();
    int current = currentIndex();
    bool visible = current >= top_ && current < top_ + RowCount && current >= 0;
    if (visible)
        panel_->setGeometry(PanelRect(current));
    panel_->setVisible(visible);
    viewport()->update();
}

void TDBCtrlGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    int count = PanelCount();
    int current = currentIndex();
    for (int index = top_; index < std::min(count, top_ + RowCount); ++index) {
        // The live panel covers this place itself.
        if (index == current)
            continue;
        // One copy serves each row in turn, so its picture must be taken before the next ShowRow.
        copyMapper_->ShowRow(index);
        // Through a pixmap: rendering straight into this painter would
        // place the copy by the window's offset, not the viewport's.
        QPixmap picture(copy_->size() * devicePixelRatio());
        // At a ratio of 2, a 200 by 100 copy gets a 400 by 200 pixmap that still draws at 200 by
        // 100.
        picture.setDevicePixelRatio(devicePixelRatio());
        copy_->render(&picture);
        painter.drawPixmap(PanelRect(index).topLeft(), picture);
    }
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool TDBCtrlGrid::viewportEvent(QEvent* event) {
    // The viewport gets its final size after the grid's own resize.
    if (event->type() == QEvent::Resize)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

// Runs `step` on an open table, with errors from BeforeSettle and from the step caught by the same
// Guarded call. Cancel passes `settles` as false: it drops the change, so the form is not asked
// first.
void TDBCtrlGrid::move(const std::function<void(TTable&)>& step, bool settles) {
    TTable* t = table();
    if (!t || !t->Active())
        return;
    Guarded([&] {
        if (settles && BeforeSettle && !BeforeSettle())
            return;
        step(*t);
    });
}

void TDBCtrlGrid::SelectPanel(int index) {
    // A click on the current panel must not settle its record. This also covers the lone panel of
    // an empty table, where both indexes are 0.
    if (index == currentIndex())
        return;
    move([index](TTable& t) { t.MoveTo(index); });
}

void TDBCtrlGrid::keyPressEvent(QKeyEvent* event) {
    // Keys that a panel's control leaves alone come up here: the grid's
    // keys work only while it has the focus itself.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        move([](TTable& t) { t.Prior(); });
        break;
    case Qt::Key_Down:
        move([](TTable& t) { t.Next(); });
        break;
    case Qt::Key_PageUp:
        move([](TTable& t) { t.MoveBy(-RowCount); });
        break;
    case Qt::Key_PageDown:
        move([](TTable& t) { t.MoveBy(RowCount); });
        break;
    case Qt::Key_Home:
        move([](TTable& t) { t.First(); });
        break;
    case Qt::Key_End:
        move([](TTable& t) { t.Last(); });
        break;
    case Qt::Key_Escape:
        move([](TTable& t) { t.Cancel(); }, false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Scrolled out of view, the panel is hidden and its control cannot take the focus.
        if (panel_->isVisible())
            panel_->FirstControl()->setFocus(Qt::TabFocusReason);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TDBCtrlGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // With panels 100 pixels high and top_ at 2, a click at y 150 gives index 3.
    int index = top_ + static_cast<int>(event->position().y()) / panelHeight();
    if (index < PanelCount())
        SelectPanel(index);
    event->accept();
}

void TDBCtrlGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    panel_->SetFocusFrame(true);
}

void TDBCtrlGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    panel_->SetFocusFrame(false);
}
