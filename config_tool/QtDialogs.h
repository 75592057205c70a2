/*
 * Overrides the questions, messages and folder choice of TDialogs with modal Qt windows: each call
 * returns only after the user has closed its window.
 */
#pragma once
// The real boxes and the folder dialog of the program.
#include "Dialogs.h"

class TQtDialogs : public TDialogs {
  public:
    bool AskYesNo(const QString& title, const QString& text) override;
    void ShowMessage(const QString& title, const QString& text) override;
    void ShowWarning(const QString& title, const QString& text) override;
    void ShowError(const QString& title, const QString& text) override;
    StoreConflict AskReloadOrOverwrite(const QString& title, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) override;
};
