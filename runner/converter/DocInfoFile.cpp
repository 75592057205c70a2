#include "DocInfoFile.h"

#include <cerrno>
#include <system_error>

#include "platform/FileDescriptor.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(),
                            std::string(what) + " \"" + path + "\"");
}

} // namespace

void WriteDocInfoFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";

    platform::FileDescriptor file =
        platform::openFile(path, platform::OpenMode::WriteTruncateCreate, 0644);
    if (!file)
        Fail("Cannot create file", path, errno);
    if (!platform::writeAll(file.get(), text.data(), text.size()))
        Fail("Cannot write file", path, errno);
    // Some file systems report bytes that did not make it only at close.
    if (!file.close())
        Fail("Cannot write file", path, errno);
}
