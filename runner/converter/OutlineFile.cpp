/*
 * Turns bookmarks into tab-separated lines, mapping PDF page numbers to TIFF ones and escaping
 * titles on the way, and writes them to a new file. The whole text is built before the file is
 * created, so a failure while building it leaves nothing on disk.
 */
#include "OutlineFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "OutputFile.h"
#include "converter/ConverterError.h"

namespace {

std::string EscapedTitle(const std::string& title) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(title.size());
    for (const char c : title) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative: uncast, they would pass the
        // < 0x20 test and index digits out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (byte < 0x20 || byte == 0x7F)
            out += std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
        else
            out += c;
    }
    return out;
}

} // namespace

int KeptPageOf(int sourcePage, const std::vector<int>& keptPages) {
    if (sourcePage < 0 || keptPages.empty())
        return 0;
    // The search needs keptPages in ascending order. With {0, 2, 5}, page 2 gives 2, dropped page
    // 3 gives 3, and page 6, past the end, also gives 3.
    const auto next = std::lower_bound(keptPages.begin(), keptPages.end(), sourcePage);
    if (next == keptPages.end())
        return static_cast<int>(keptPages.size());
    return static_cast<int>(next - keptPages.begin()) + 1;
}

std::string OutlineFileText(const std::vector<OutlineEntry>& entries,
                            const std::vector<int>& keptPages) {
    std::string text = std::string(kOutlineFileHeader) + "\r\n";
    for (const OutlineEntry& entry : entries)
        text += std::to_string(entry.level) + "\t" +
                std::to_string(KeptPageOf(entry.page, keptPages)) + "\t" +
                EscapedTitle(entry.title) + "\r\n";
    return text;
}

void WriteOutlineFile(const std::string& path, const std::vector<OutlineEntry>& entries,
                      const std::vector<int>& keptPages) {
    const std::string text = OutlineFileText(entries, keptPages);
    OutputFile file(path);
    // Some file systems report bytes that did not make it only at close.
    if (!platform::writeAll(file.descriptor().get(), text.data(), text.size()) ||
        !file.descriptor().close())
        throw ConverterError("Cannot write " + path + ": " + std::strerror(errno));
    // Comes after the close succeeded; a throw before it leaves removal to the destructor of file.
    file.keep();
}
