#include "FolderDialog.h"

#include "Dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder itself when it exists, else its nearest existing parent. A
// relative path names no folder of the runner's for sure: nothing then.
QString nearestExistingFolder(const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || !QDir::isAbsolutePath(trimmed))
        return {};
    QString folder = QDir::cleanPath(trimmed);
    for (;;) {
        if (QFileInfo(folder).isDir())
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
}

} // namespace

QString TFolderDialog::StartFolder(const QString& fieldFolder) const {
    const QString existing = nearestExistingFolder(fieldFolder);
    if (!existing.isEmpty())
        return existing;
    return nearestExistingFolder(path_);
}

bool TFolderDialog::Execute(QWidget* parent, const QString& fieldFolder) {
    std::optional<QString> chosen = dialogs_.ChooseFolder(parent, StartFolder(fieldFolder));
    if (!chosen)
        return false;
    path_ = *chosen;
    return true;
}
