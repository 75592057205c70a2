#include "ToolApplication.h"

#include "Dialogs.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

void SetUpApplication(QApplication& application) {
    // The application name, not the display name: Qt appends a display
    // name to every window caption, and the caption is fixed.
    QApplication::setApplicationName(ApplicationTitle);
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    (void)application;
}

void InstallMessageHooks(TDialogs& dialogs) {
    ShowMessageDialog = [&dialogs](const std::string& text) {
        dialogs.ShowMessage(ApplicationTitle, QString::fromStdString(text));
    };
    ApplicationErrorHandler = [&dialogs](const std::string& text) {
        dialogs.ShowError(ApplicationTitle, QString::fromStdString(text));
    };
}

void RemoveMessageHooks() {
    ShowMessageDialog = nullptr;
    ApplicationErrorHandler = nullptr;
}
