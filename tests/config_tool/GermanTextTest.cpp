// Qt's own texts speak the window's language: the folder dialog, the
// edits' context menus and the standard buttons.
#include "ConfigToolFixture.h"

#include "DBButtonEdit.h"
#include "QtDialogs.h"
#include "TaskPanel.h"
#include "ToolApplication.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Asks the translators installed at the moment of the call, so it reflects the latest
// LoadQtTranslations.
QString cancelText() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// The texts a user reads in a widget: its labels, buttons and menu entries.
QStringList visibleTexts(const QWidget& widget) {
    QStringList texts;
    // The search includes nested children, so texts deep inside a dialog's layout are found too.
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    for (const QPushButton* button : widget.findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

// Translations belong to the application, which all tests of the run share. Loading German again
// after each test keeps a language such as French from reaching the next one.
class GermanTexts : public ConfigToolFixture {
  protected:
    void TearDown() override {
        LoadQtTranslations(QLocale(QLocale::German, QLocale::Germany));
        ConfigToolFixture::TearDown();
    }
};

} // namespace

TEST_F(GermanTexts, QtsTextsFollowTheLocaleAndAreGermanWhereQtHasNone) {
    struct Case {
        QLocale locale;
        // The last case also shows that loading replaces what was there: after three German
        // results, French must win.
        const char* cancel;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), "Abbrechen"},
                 {QLocale(QLocale::German, QLocale::Austria), "Abbrechen"},
                 {QLocale::c(), "Abbrechen"}, // a service's locale
                 {QLocale(QLocale::French, QLocale::France), "Annuler"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LoadQtTranslations(c.locale)) << c.locale.name().toStdString();
        EXPECT_EQ(cancelText(), c.cancel) << c.locale.name().toStdString();
    }
}

TEST_F(GermanTexts, TheFolderDialogSpeaksGerman) {
    ASSERT_TRUE(LoadQtTranslations(QLocale(QLocale::German, QLocale::Germany)));
    openTool();
    // The real dialog of the program, looked at while it is open.
    QStringList texts;
    QTimer look;
    // ChooseFolder blocks until its dialog is closed, so the look has to come from a timer that
    // fires while the dialog is open.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up at the first tick; the timer then simply tries again 50 ms
        // later.
        if (!dialog)
            return;
        // Stopped before the dialog is closed, so no later tick looks a second time.
        look.stop();
        texts = visibleTexts(*dialog);
        dialog->reject();
    });
    look.start(50);
    TQtDialogs real;
    // Rejecting the dialog counts as no choice, and this call returns only after the timer has
    // filled `texts`.
    EXPECT_EQ(real.ChooseFolder(window.get(), dir.root().c_str()), std::nullopt);
    const QString joined = texts.join(" | ");
    for (const char* german : {"Suchen in:", "Verzeichnis:", "Abbrechen"})
        EXPECT_TRUE(texts.contains(german)) << german << " not in: " << joined.toStdString();
    // The button's text may carry the & that marks its shortcut letter, so both spellings are
    // accepted.
    EXPECT_TRUE(texts.contains("&Auswählen") || texts.contains("Auswählen"))
        << joined.toStdString();
    for (const char* english : {"Look in:", "Directory:", "Cancel", "&Choose", "Choose"})
        EXPECT_FALSE(texts.contains(english)) << english;
}

TEST_F(GermanTexts, AnEditsContextMenuSpeaksGerman) {
    ASSERT_TRUE(LoadQtTranslations(QLocale(QLocale::German, QLocale::Germany)));
    addTask(true, "/srv/in");
    openTool();
    // Qt hands the menu over to the caller, so the pointer has to delete it.
    std::unique_ptr<QMenu> menu(panel().SourceEdit->createStandardContextMenu());
    QStringList entries;
    // Reduces each entry to its bare words: the & goes, and so does what follows a tab, the
    // shortcut. An entry "&Undo\tCtrl+Z" would become "Undo".
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().remove('&').section('\t', 0, 0);
    const std::string joined = entries.join(" | ").toStdString();
    for (const char* german : {"Rückgängig", "Ausschneiden", "Einfügen", "Alles auswählen"})
        EXPECT_TRUE(entries.contains(german)) << german << " not in: " << joined;
    for (const char* english : {"Undo", "Select All"})
        EXPECT_FALSE(entries.contains(english)) << joined;
}
