// How the window looks where a user notices it: a label's text on the
// baseline of the edit it names, and the current panel's focus rectangle
// whenever the grid has the focus.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "DBCtrlGrid.h"
#include "DBSpinEdit.h"
#include "DBTextEdit.h"
#include "SettingsPage.h"
#include "TaskPanel.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

// The baseline of the text drawn inside `area` of `picture`: the lowest row
// that carries a good part of the ink (descenders carry little).
int inkBaseline(const QImage& picture, const QRect& area) {
    std::vector<int> ink(static_cast<size_t>(area.height()), 0);
    const QRgb background = picture.pixel(area.right() - 1, area.top() + 1);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            QColor pixel(picture.pixel(area.left() + x, area.top() + y));
            QColor ground(background);
            if (ground.lightness() - pixel.lightness() > 96)
                ++ink[static_cast<size_t>(y)];
        }
    const int most = *std::max_element(ink.begin(), ink.end());
    if (most == 0)
        return -1;
    for (int y = area.height() - 1; y >= 0; --y)
        if (ink[static_cast<size_t>(y)] * 3 >= most)
            return area.top() + y;
    return -1;
}

// The area of an edit in which its text is drawn (for a spin box, its
// field), in `page` coordinates, without the frame.
QRect textArea(QWidget* edit, QWidget* page) {
    QWidget* field = edit;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit))
        field = spin->findChild<QLineEdit*>();
    QRect area(field->mapTo(page, QPoint(0, 0)), field->size());
    return area.adjusted(3, 2, -3, -2);
}

void expectOnBaseline(QWidget* page, const std::vector<std::pair<QLabel*, QWidget*>>& pairs) {
    const QImage picture = page->grab().toImage();
    for (const auto& [label, edit] : pairs) {
        const QRect labelArea(label->mapTo(page, QPoint(0, 0)), label->size());
        const int labelBaseline = inkBaseline(picture, labelArea);
        const int editBaseline = inkBaseline(picture, textArea(edit, page));
        const std::string what = label->objectName().toStdString();
        ASSERT_GE(labelBaseline, 0) << what;
        ASSERT_GE(editBaseline, 0) << what;
        EXPECT_LE(std::abs(labelBaseline - editBaseline), 1)
            << what << ": label " << labelBaseline << ", edit " << editBaseline;
    }
}

} // namespace

TEST_F(ConfigToolFixture, EachLabelsTextStandsOnTheBaselineOfTheEditItNames) {
    // Text without descenders in every edit, so that its ink ends on the
    // baseline.
    ExecSql(dir.root(), "INSERT INTO Task (Aktiv, Source, Destination, Backup, FileLiveTime) "
                        "VALUES (1, '/SRV/IN', '/SRV/OUT', '/SRV/BAK', 1440);"
                        "UPDATE config SET WaitForNextRun = 1200, WaitFoNextFile = 30, "
                        "OcrAppName = 'OCR', OcrAppPath = '/OPT/OCR', RenderTimeLimit = 300, "
                        "RenderMemoryLimit = 4096, LeftoverQuietSeconds = 600, "
                        "ReconnectSeconds = 30");
    openTool();
    TTaskPanel& p = panel();
    expectOnBaseline(&p, {{p.cxLabel1, p.SourceEdit},
                          {p.cxLabel2, p.cxDBButtonEdit2},
                          {p.cxLabel3, p.cxDBButtonEdit3},
                          {p.cxLabel4, p.cxDBSpinEdit1}});
    window->cxPageControl->setCurrentIndex(1);
    TSettingsPage& s = settings();
    expectOnBaseline(&s, {{s.cxLabel5, s.cxDBSpinEdit2},
                          {s.cxLabel6, s.cxDBSpinEdit3},
                          {s.cxLabel7, s.cxDBTextEdit1},
                          {s.cxLabel8, s.cxDBTextEdit2},
                          {s.cxLabel14, s.cxDBSpinEdit9},
                          {s.cxLabel15, s.cxDBSpinEdit10},
                          {s.cxLabel16, s.cxDBSpinEdit11},
                          {s.cxLabel17, s.cxDBSpinEdit12}});
}

TEST_F(ConfigToolFixture, AClickGivesTheCurrentPanelItsFocusRectangle) {
    addTask(true, "/t1");
    addTask(true, "/t2");
    openTool();
    TDBCtrlGrid& grid = *window->DBCtrlGrid;
    // The strip between the panel's border and its first control, where
    // only the focus rectangle is drawn.
    auto strip = [&] { return panel().grab().toImage().copy(QRect(0, 0, panel().width(), 7)); };
    QTest::mouseClick(panel().SourceEdit, Qt::LeftButton);
    ASSERT_FALSE(grid.hasFocus());
    const QImage without = strip();

    // Never a key so far: the window knows no keyboard focus change.
    ASSERT_FALSE(window->testAttribute(Qt::WA_KeyboardFocusChange));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.PanelRect(1).center());
    ASSERT_TRUE(grid.hasFocus());
    ASSERT_EQ(DM->TaskTable.RecNo(), 1);
    EXPECT_NE(strip(), without) << "no focus rectangle after a click on a panel";

    QTest::mouseClick(panel().SourceEdit, Qt::LeftButton);
    EXPECT_EQ(strip(), without) << "the focus rectangle stays without the focus";
    QTest::mouseClick(&panel(), Qt::LeftButton, {}, QPoint(600, 130));
    ASSERT_TRUE(grid.hasFocus());
    EXPECT_NE(strip(), without) << "no focus rectangle after a click on the panel's background";
}
