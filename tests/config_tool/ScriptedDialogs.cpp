/*
 * Stands in for the user in the tool's dialogs. Each box is recorded first; a question then takes
 * the next answer from its queue, while messages, warnings and errors need none. A question with
 * an empty queue fails the test but still returns the declining answer, so the tool can carry on.
 * Tests fill the queues beforehand and read the record afterwards.
 */
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {
void record(TScriptedDialogs& dialogs, ShownBox box) {
    // Recorded before the callback runs, so whileShown already finds this box in the list.
    dialogs.shown.push_back(box);
    if (dialogs.whileShown)
        dialogs.whileShown(box);
}
} // namespace

bool TScriptedDialogs::AskYesNo(const QString& title, const QString& text) {
    record(*this, {ShownBox::YesNo, title, text});
    if (yesNoAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

void TScriptedDialogs::ShowMessage(const QString& title, const QString& text) {
    record(*this, {ShownBox::Message, title, text});
}

void TScriptedDialogs::ShowWarning(const QString& title, const QString& text) {
    record(*this, {ShownBox::Warning, title, text});
}

void TScriptedDialogs::ShowError(const QString& title, const QString& text) {
    record(*this, {ShownBox::Error, title, text});
}

TDialogs::StoreConflict TScriptedDialogs::AskReloadOrOverwrite(const QString& title,
                                                               const QString& text) {
    record(*this, {ShownBox::ReloadOrOverwrite, title, text});
    if (conflictAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return StoreConflict::Cancel;
    }
    StoreConflict answer = conflictAnswers.front();
    conflictAnswers.pop_front();
    return answer;
}

std::optional<QString> TScriptedDialogs::ChooseFolder(QWidget*, const QString& startFolder) {
    // The start folder is kept even when no answer is queued.
    folderStarts.push_back(startFolder);
    if (folderAnswers.empty()) {
        ADD_FAILURE() << "unexpected folder dialog";
        return std::nullopt;
    }
    // A queued nullopt means the user cancels, unlike an empty queue, which is a failure. Both
    // parts are read before pop_front() destroys the entry.
    bool confirmed = folderAnswers.front().has_value();
    QString path = folderAnswers.front().value_or(QString());
    folderAnswers.pop_front();
    if (!confirmed)
        return std::nullopt;
    return path;
}

std::vector<ShownBox> TScriptedDialogs::errors() const {
    std::vector<ShownBox> result;
    for (const auto& box : shown)
        if (box.kind == ShownBox::Error)
            result.push_back(box);
    return result;
}
