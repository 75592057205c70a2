/*
 * Shows modal Qt windows and turns the user's answer into a plain value: a bool, a StoreConflict
 * or an optional path. The message boxes are local objects whose exec blocks until the box is
 * closed, so the clicked button is read before the function returns. A question closed without a
 * choice counts as answered with its escape button.
 */
#include "QtDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

// The boxes have no parent: like the original, they are centred on the
// screen rather than on the window.

bool TQtDialogs::AskYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text);
    QPushButton* yes = box.addButton("&Ja", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&Nein", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Both buttons were added by text and role, so the answer is found by comparing pointers and
    // not from the value that exec returns.
    return box.clickedButton() == yes;
}

void TQtDialogs::ShowMessage(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.exec();
}

void TQtDialogs::ShowWarning(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.exec();
}

void TQtDialogs::ShowError(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}

TDialogs::StoreConflict TQtDialogs::AskReloadOrOverwrite(const QString& title,
                                                         const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text);
    QPushButton* reload = box.addButton("&Neu laden", QMessageBox::AcceptRole);
    QPushButton* overwrite = box.addButton("&Überschreiben", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("Abbrechen", QMessageBox::RejectRole);
    // Reloading loses nothing that is stored, so it is what Enter does.
    box.setDefaultButton(reload);
    // Esc and the window's close button count as Abbrechen; anything but the two other buttons
    // ends in Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == reload)
        return StoreConflict::Reload;
    if (box.clickedButton() == overwrite)
        return StoreConflict::Overwrite;
    return StoreConflict::Cancel;
}

std::optional<QString> TQtDialogs::ChooseFolder(QWidget* parent, const QString& startFolder) {
    // An empty start folder becomes the root. A cancelled dialog gives an empty string, which is
    // passed on as nullopt so that no caller takes it for a path.
    QString folder = QFileDialog::getExistingDirectory(
        parent, QString(), startFolder.isEmpty() ? QStringLiteral("/") : startFolder,
        QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}
