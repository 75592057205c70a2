#include "ToolApplication.h"

#include "Dialogs.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

bool SetUpApplication(QApplication& application) {
    (void)application; // the look belongs to the one application object
    // The application name, not the display name: Qt appends a display
    // name to every window caption, and the caption is fixed.
    QApplication::setApplicationName(ApplicationTitle);
    QStyle* style = QStyleFactory::create(StyleName);
    if (!style)
        return false;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    return true;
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
