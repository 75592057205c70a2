#pragma once
// The one folder dialog of the window, shared by the three folder pickers
// of a task panel. It opens where the user most likely wants to be: at the
// folder the picker's field names, or the nearest of its parents that
// exists (a share not yet made, a folder removed since); for an empty field
// at the folder chosen last through it in this run (by any picker), and at
// the root the first time.
#include <QString>

class QWidget;
class TDialogs;

class TFolderDialog {
  public:
    explicit TFolderDialog(TDialogs& dialogs) : dialogs_(dialogs) {}
    // Shows the dialog, modal, for a field that holds `fieldFolder`. True
    // when the user confirmed a folder.
    bool Execute(QWidget* parent, const QString& fieldFolder = {});
    // The folder confirmed last, exactly as the dialog returned it.
    const QString& Path() const { return path_; }

    // The existing folder the dialog opens at for `fieldFolder` (empty:
    // the root).
    QString StartFolder(const QString& fieldFolder) const;

  private:
    TDialogs& dialogs_;
    QString path_;
};
