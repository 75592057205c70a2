#pragma once
// The task grid: one panel per record of the data source's table, in the
// table's order, one column of three visible panels sharing the grid's
// height, with a vertical scroll bar. Only the current record's panel holds
// live, bound controls; the other panels are drawn copies of the same panel
// filled from their rows. An open table without rows shows one (empty)
// panel; a closed table none.
//
// Clicking a panel makes its record current. While the grid has the focus:
// arrows move by one, page keys by a page, Home/End to the first/last task,
// Esc cancels the current record's change, Enter/F2 go into the panel.
// Errors of these moves are shown in the application's error box.
//
// A move settles the current record: it stores a changed one. The form may
// look at the record first (BeforeSettle) and stop the move.
#include <QAbstractScrollArea>
#include <functional>
#include <memory>
#include <vector>

class TDataMapper;
class TDataSource;
class TTaskPanel;
class TTable;

class TDBCtrlGrid : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr int RowCount = 3;

    explicit TDBCtrlGrid(QWidget* parent);
    ~TDBCtrlGrid() override;

    // Binds the live panel and follows the table (nullptr: nothing shown).
    void SetDataSource(TDataSource* dataSource);
    TDataMapper& Mapper() const { return *mapper_; }
    TTaskPanel* Panel() const { return panel_; }
    // Number of panels (records, or one for an empty open table).
    int PanelCount() const;
    // Index of the first visible panel.
    int TopRow() const { return top_; }
    // Area of panel `index` in viewport coordinates.
    QRect PanelRect(int index) const;
    // Makes the record of panel `index` current, like a click on it.
    void SelectPanel(int index);
    // Asked before every move away from the current record; false stops
    // the move (the record stays current, as it is). Errors it raises are
    // shown like those of the move.
    std::function<bool()> BeforeSettle;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    TTable* table() const;
    int currentIndex() const;
    int panelHeight() const;
    void relayout();
    void move(const std::function<void(TTable&)>& step, bool settles = true);

    TDataSource* dataSource_ = nullptr;
    std::unique_ptr<TDataMapper> mapper_;
    std::unique_ptr<TDataMapper> copyMapper_;
    TTaskPanel* panel_;
    std::unique_ptr<TTaskPanel> copy_;
    std::vector<QMetaObject::Connection> connections_;
    int top_ = 0;
    bool layingOut_ = false;
};
