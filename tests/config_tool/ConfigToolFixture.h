#pragma once
// The tool's real window on a real database in a temporary folder, shown
// offscreen and active, with its boxes answered by the test.
#include "MainConfigFm.h"
#include "ScriptedDialogs.h"

#include "shared/data/Data.h"

#include "TempFolder.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

class TTaskPanel;
class TSettingsPage;

class ConfigToolFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates window and data module (in that order) and shows the window.
    void openTool();
    // Adds tasks (Aktiv, Source) in ID order; returns nothing.
    void addTask(bool aktiv, const QString& source);
    QVariant sql(const QString& query) const;
    // Makes the engine refuse every `event` (INSERT, UPDATE, DELETE) on
    // `table` with `message`, until dropAllFaults.
    void injectFault(const QString& table, const QString& event, const QString& message);
    void dropAllFaults();
    int storedTasks() const;

    TTaskPanel& panel() const;
    TSettingsPage& settings() const;
    // Types `text` into the editor in place of its content; the editor
    // keeps the focus, so the text is not yet in its field.
    void typeInto(QWidget* editor, const QString& text);
    // Moves the focus on, as the user leaving the editor.
    void leave(QWidget* editor);
    void key(QWidget* target, Qt::Key key);

    TempFolder dir;
    TScriptedDialogs dialogs;
    std::unique_ptr<TMainFm> window;
    std::unique_ptr<TDM> dm;
};
