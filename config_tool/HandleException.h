#pragma once
// The tool's handlers catch nothing of their own: an error that leaves one
// is shown the way the application shows every error. Qt's event loop
// cannot carry exceptions, so every entry from it runs through Guarded.
#include <exception>
#include <functional>

// The application's error box (the data module's sink) with the error's
// text; nothing for the silent abort.
void HandleException(const std::exception& error);

// Runs `work`; an error raised by it goes to HandleException. True when
// `work` finished without an error.
bool Guarded(const std::function<void()>& work);
