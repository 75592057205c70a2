#pragma once
// Every box and dialog the tool shows goes through this interface, so that
// tests can answer them and the program shows the real ones (TQtDialogs).
#include <QString>
#include <optional>

class QWidget;

class TDialogs {
  public:
    virtual ~TDialogs() = default;
    // A warning box with the buttons "Ja" and "Nein", "Ja" the default.
    // True only for "Ja"; closing the box counts as "Nein".
    virtual bool AskYesNo(const QString& title, const QString& text) = 0;
    // A plain box with one OK button and no icon.
    virtual void ShowMessage(const QString& title, const QString& text) = 0;
    // A warning that asks nothing: warning icon, one OK button.
    virtual void ShowWarning(const QString& title, const QString& text) = 0;
    // The application's error box: error icon, one OK button.
    virtual void ShowError(const QString& title, const QString& text) = 0;
    // A record was changed elsewhere since it was read: a question with the
    // buttons "Neu laden" (the default), "Überschreiben" and "Abbrechen".
    // Closing the box counts as "Abbrechen".
    enum class StoreConflict { Reload, Overwrite, Cancel };
    virtual StoreConflict AskReloadOrOverwrite(const QString& title, const QString& text) = 0;
    // A modal folder chooser opened at `startFolder` (empty: the root of
    // the file system; the window passes an existing folder or nothing). The chosen folder's path
    // exactly as the chooser returns it; nothing when the user cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) = 0;
};
