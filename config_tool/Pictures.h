#pragma once
// The pictures of the window's commands, drawn at 16 by 16 pixels, in the
// image list's order (index 1 is not used by a command).
#include <QIcon>

namespace pictures {

// A page with a red cross in its top right corner: save and close.
QIcon SaveAndClose();
// A green plus.
QIcon Add();
// A red diagonal cross.
QIcon Delete();

} // namespace pictures
