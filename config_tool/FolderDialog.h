#pragma once
// The one folder dialog of the window, shared by the three folder pickers
// of a task panel: it opens at the folder chosen last through it in this
// run (by any picker), and at the root the first time.
#include <QString>

class QWidget;
class TDialogs;

class TFolderDialog {
  public:
    explicit TFolderDialog(TDialogs& dialogs) : dialogs_(dialogs) {}
    // Shows the dialog, modal. True when the user confirmed a folder.
    bool Execute(QWidget* parent);
    // The folder confirmed last, exactly as the dialog returned it.
    const QString& Path() const { return path_; }

  private:
    TDialogs& dialogs_;
    QString path_;
};
