/*
 * Builds what the window tests run on: a fresh database in a temporary folder, the window with its
 * data module, and helpers that act as a user would through focus and key events. Rows are written
 * and read through the folder's database directly, apart from the window's own tables, so tests
 * can compare what is shown with what is stored.
 */
#include "ConfigToolFixture.h"

#include "DBCtrlGrid.h"
#include "SettingsPage.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

void ConfigToolFixture::SetUp() {
    CreateTestDatabase(dir.root());
}

void ConfigToolFixture::TearDown() {
    // The window goes first because it is bound to the data module; the global pointer is cleared
    // before the module it points to is destroyed.
    window.reset();
    DM = nullptr;
    dm.reset();
}

void ConfigToolFixture::openTool() {
    window = std::make_unique<TMainFm>(dialogs);
    dm = std::make_unique<TDM>(dir.root(), DialogMessageSink(dialogs));
    DM = dm.get();
    window->BindDataModule();
    window->show();
    window->activateWindow();
    // Focus and key events need an active window. A failed assertion here ends only this helper,
    // not the calling test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

void ConfigToolFixture::addTask(bool aktiv, const QString& source) {
    ExecSql(dir.root(), QString("INSERT INTO Task (Aktiv, Source) VALUES (%1, '%2')")
                            .arg(aktiv ? 1 : 0)
                            .arg(source));
}

QVariant ConfigToolFixture::sql(const QString& query) const {
    return QuerySql(dir.root(), query);
}

void ConfigToolFixture::injectFault(const QString& table, const QString& event,
                                    const QString& message) {
    // The trigger is named after table and event, such as fault_Task_UPDATE, which dropAllFaults
    // relies on. ABORT undoes the statement and passes the message on as the error's text.
    QuerySql(dir.root(), QString("CREATE TRIGGER fault_%1_%2 BEFORE %2 ON \"%1\" BEGIN "
                                 "SELECT RAISE(ABORT, '%3'); END")
                             .arg(table, event, message));
}

void ConfigToolFixture::dropAllFaults() {
    for (const char* table : {"Task", "config"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            QuerySql(dir.root(), QString("DROP TRIGGER IF EXISTS fault_%1_%2").arg(table, event));
}

int ConfigToolFixture::storedTasks() const {
    return sql("SELECT COUNT(*) FROM Task").toInt();
}

TTaskPanel& ConfigToolFixture::panel() const {
    return window->Panel();
}

TSettingsPage& ConfigToolFixture::settings() const {
    return *window->cxTabSheet2;
}

void ConfigToolFixture::typeInto(QWidget* editor, const QString& text) {
    editor->setFocus(Qt::TabFocusReason);
    QWidget* target = editor;
    // A spin box keeps its text in an inner line edit, so the keys are sent there.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        target = spin->findChild<QLineEdit*>();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
}

void ConfigToolFixture::leave(QWidget* editor) {
    ASSERT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_FALSE(editor->hasFocus());
}

void ConfigToolFixture::key(QWidget* target, Qt::Key k) {
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, k);
}
