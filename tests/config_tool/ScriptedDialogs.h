#pragma once
// Boxes and folder dialogs answered by the test: every box shown is
// recorded; answers are taken from the queues in order. A box that finds no
// scripted answer fails the test and is answered "Nein" / "Abbrechen" /
// cancelled.
#include "Dialogs.h"

#include <deque>
#include <functional>
#include <vector>

struct ShownBox {
    enum Kind { YesNo, Message, Warning, Error, ReloadOrOverwrite };
    Kind kind;
    QString title;
    QString text;
};

class TScriptedDialogs : public TDialogs {
  public:
    bool AskYesNo(const QString& title, const QString& text) override;
    void ShowMessage(const QString& title, const QString& text) override;
    void ShowWarning(const QString& title, const QString& text) override;
    void ShowError(const QString& title, const QString& text) override;
    StoreConflict AskReloadOrOverwrite(const QString& title, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) override;

    std::deque<bool> yesNoAnswers;
    std::deque<StoreConflict> conflictAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<ShownBox> shown;
    // The folder each folder dialog opened at.
    std::vector<QString> folderStarts;
    // Runs while a box is open (to look at the data at that moment).
    std::function<void(const ShownBox&)> whileShown;

    std::vector<ShownBox> errors() const;
};
