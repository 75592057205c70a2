/*
 * Creates a file exclusively and removes it on destruction unless it was kept.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>

#include "converter/ConverterError.h"
#include "platform/ExclusiveFile.h"

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), file_(platform::createExclusiveFile(path_, 0600)) {
    if (!file_) {
        // Saved before the string building below can change errno.
        const int error = errno;
        throw ConverterError("Cannot create " + path_ + ": " +
                                 (error == EEXIST
                                      ? std::string("a file or link of that name exists already")
                                      : std::string(std::strerror(error))),
                             ConverterError::Cause::System);
    }
    // Taken from the open descriptor, since the path may lead elsewhere later; without an identity
    // the destructor removes nothing.
    identity_ = platform::identityOfOpen(file_.get());
}

OutputFile::~OutputFile() {
    if (!kept_ && identity_)
        platform::removeOwnFile(path_, *identity_);
}
