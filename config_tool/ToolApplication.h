#pragma once
// What the program sets up around its window: the application's title,
// look and message hooks. The tests set up the same, so they see the
// window the user sees.
class QApplication;
class TDialogs;

// The caption of the plain message boxes and of the error box.
inline constexpr const char* ApplicationTitle = "Scandor Pro Konfigurator";

// The look of the window: Fusion with a light palette, whatever the
// desktop's theme.
inline constexpr const char* StyleName = "Fusion";

// Sets the application's name and look. False when the style is missing
// (the default look stays).
bool SetUpApplication(QApplication& application);
// The data module's dialog messages and the application's error box go
// through `dialogs`, titled with the application title.
void InstallMessageHooks(TDialogs& dialogs);
// Takes the hooks away again (before `dialogs` goes).
void RemoveMessageHooks();
