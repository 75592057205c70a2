/*
 * Searches the pending paths one by one for a match.
 */
#include "runner/PendingFiles.h"

#include <strings.h>

bool TPendingFiles::Contains(const std::string& path) const {
    // Paths of unequal length never reach strcasecmp.
    for (const auto& p : paths_)
        if (p.size() == path.size() && ::strcasecmp(p.c_str(), path.c_str()) == 0)
            return true;
    return false;
}
