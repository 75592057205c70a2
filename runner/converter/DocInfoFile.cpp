#include "DocInfoFile.h"

#include <cerrno>
#include <cstring>

#include "converter/ConverterError.h"
#include "OutputFile.h"

void WriteDocInfoFile(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";

    OutputFile file(path);
    // Some file systems report bytes that did not make it only at close.
    if (!platform::writeAll(file.descriptor().get(), text.data(), text.size()) ||
        !file.descriptor().close())
        throw ConverterError("Cannot write " + path + ": " + std::strerror(errno));
    file.keep();
}
