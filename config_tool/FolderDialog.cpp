#include "FolderDialog.h"

#include "Dialogs.h"

bool TFolderDialog::Execute(QWidget* parent) {
    std::optional<QString> chosen = dialogs_.ChooseFolder(parent, path_);
    if (!chosen)
        return false;
    path_ = *chosen;
    return true;
}
