#pragma once
// A folder that only the running user can reach: the service runs as root
// or a service user beside a /tmp that everybody writes to, and whoever
// plants the folder, or a link in it, before us would otherwise decide where
// our files go and who reads them.
#include "platform/FileDescriptor.h"

#include <optional>
#include <string>

namespace platform {

// Creates `path` with mode 0700 when it is missing (its parent must exist),
// then checks it: a real directory (not a link), owned by the effective
// user, with no access for group or others. Nothing when it may be used;
// otherwise why not, in words for a log line.
std::optional<std::string> preparePrivateFolder(const std::string& path);
// The same checks on a folder that must exist already: a missing one is not
// made ("does not exist").
std::optional<std::string> checkPrivateFolder(const std::string& path);
// The same checks, and the folder stays open in `folder` when it passes:
// whatever is then done through the descriptor is done in the very folder
// that was checked, even if its name is swapped for a link meanwhile.
std::optional<std::string> openPrivateFolder(const std::string& path, FileDescriptor& folder);
// Makes a new folder of its own in `parent`, named `prefix` and six random
// characters, mode 0700; nothing when it cannot be made.
std::optional<std::string> makeNewPrivateFolder(const std::string& parent,
                                                const std::string& prefix);
// The effective user's number, for names that must differ between users.
unsigned effectiveUserId();

} // namespace platform
