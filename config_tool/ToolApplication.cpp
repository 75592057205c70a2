#include "ToolApplication.h"

#include "Dialogs.h"

#include "shared/data/Data.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace {
// The translator installed last, found again by its name when it is replaced.
constexpr const char* QtTextsName = "qtbaseTranslator";
} // namespace

bool SetUpApplication(QApplication& application) {
    (void)application; // the look belongs to the one application object
    // The application name, not the display name: Qt appends a display
    // name to every window caption, and the caption is fixed.
    QApplication::setApplicationName(ApplicationTitle);
    LoadQtTranslations(QLocale::system());
    QStyle* style = QStyleFactory::create(StyleName);
    if (!style)
        return false;
    QApplication::setStyle(style);
    QApplication::setPalette(style->standardPalette());
    return true;
}

TMessageSink DialogMessageSink(TDialogs& dialogs) {
    return {[&dialogs](const std::string& text) {
                dialogs.ShowMessage(ApplicationTitle, QString::fromStdString(text));
            },
            [&dialogs](const std::string& text) {
                dialogs.ShowError(ApplicationTitle, QString::fromStdString(text));
            }};
}

bool LoadQtTranslations(const QLocale& locale) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    if (auto* previous = application->findChild<QTranslator*>(QtTextsName)) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(application);
    translator->setObjectName(QtTextsName);
    if (!translator->load(locale, "qtbase", "_", folder) &&
        !translator->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_", folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
