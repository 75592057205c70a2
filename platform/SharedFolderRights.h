#pragma once
// The rights of the files the service makes in the folders of the people it
// serves: a new file there is opened as the people can open the original,
// never more widely, and takes what the folder gives a file made in it (its
// default ACL, its group).
#include <string>

namespace platform {

// The rights of a file made from an original with `originalMode`: the
// original's read and write bits for group and others (a private original
// stays private), read and write for the owner, since the service reads
// its backups again. No execute bits.
unsigned rightsOfCopy(unsigned originalMode);

// True when `folder` has a default ACL, which the kernel gives every file
// made in it (the rights asked for at creation then cut its entries, and
// the umask does not apply).
bool hasDefaultAcl(const std::string& folder);

// Gives the file open on `fd` the group of `folder` when the folder is not
// set-group-ID (then the kernel did so already) and the program may (root,
// or a member of that group): the people of a share are its folder's group,
// not the service's. Failures are ignored: the file keeps its group.
void takeFolderGroup(int fd, const std::string& folder);

} // namespace platform
