#pragma once
// Whether this process can get into a folder: a folder that is not there and
// one that is there but out of reach (rights, a share that has gone away)
// need different hands to mend them, so they are told apart. Nothing here
// throws.
#include <string>

namespace platform {

struct FolderReach {
    enum class State {
        Usable,      // a folder (a link to one counts) that this process can enter
        Missing,     // no entry of that name, or one that is no folder
        Unreachable, // there may be a folder, but this process cannot get into it
    };
    State state = State::Missing;
    int error = 0; // errno of why not, for Missing and Unreachable
};

// Asks the system with the process's effective IDs (ACLs and root count):
// the search right on every folder of the path, and, with `mustList`, the
// read right on the folder itself.
FolderReach folderReach(const std::string& path, bool mustList);

} // namespace platform
