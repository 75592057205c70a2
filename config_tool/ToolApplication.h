#pragma once
// What the program sets up around its window: the application's title,
// look and where messages go. The tests set up the same, so they see the
// window the user sees.
#include "shared/data/Data.h"

class QApplication;
class QLocale;
class TDialogs;

// The caption of the plain message boxes and of the error box.
inline constexpr const char* ApplicationTitle = "Scandor Pro Konfigurator";

// The look of the window: Fusion with a light palette, whatever the
// desktop's theme.
inline constexpr const char* StyleName = "Fusion";

// Sets the application's name, look and Qt's own texts (for the system
// locale). False when the style is missing (the default look stays).
bool SetUpApplication(QApplication& application);
// Qt's own texts (the folder dialog, context menus, standard buttons) in
// the language of `locale`, replacing those loaded before. A locale Qt has
// no texts for (C, as under a service manager) gets German, the language of
// the window. False when no translation could be loaded at all.
bool LoadQtTranslations(const QLocale& locale);
// The data module's dialog messages and the application's error box
// through `dialogs`, titled with the application title; `dialogs` must
// outlive the data module that is given it.
TMessageSink DialogMessageSink(TDialogs& dialogs);
