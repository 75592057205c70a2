/*
 * Turns the information file into a DocumentInfo. readDocumentInfo reads the file whole and passes
 * the text to parseDocumentInfo, which touches no file itself. That one settles the encoding
 * first, then walks the lines with two pieces of state: the key expected next and the field that
 * continuation lines join. File failures become InputError, while no line is refused: it starts a
 * field, continues one or is dropped.
 */
#include "ocr/DocumentInfo.h"

#include "ocr/Errors.h"
#include "ocr/OcrLog.h"
#include "ocr/Utf8.h"
#include "platform/RegularFile.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace glyphon {
namespace {

std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes hold any Latin-1 letter: 0xE4 becomes 0xC3 0xA4.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Empty lines inside the text are kept, since they may belong to a value, but a final line break
// adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

} // namespace

DocumentInfo parseDocumentInfo(const std::string& raw) {
    std::string text = raw;
    // The byte order mark must go first, or the first line would not begin with "Producer=".
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    if (!isValidUtf8(text))
        text = latin1ToUtf8(text);

    DocumentInfo info;
    const std::array<std::pair<const char*, std::string*>, 8> fields{{
        {"Producer=", &info.producer},
        {"Title=", &info.title},
        {"Company=", &info.company},
        {"CreationDate=", &info.creationDate},
        {"Creator=", &info.creator},
        {"Author=", &info.author},
        {"Subject=", &info.subject},
        {"Keywords=", &info.keywords},
    }};
    size_t next = 0; // index of the key expected next
    std::string* current = nullptr;
    for (const auto& line : splitLines(text)) {
        // Only the one expected key counts. While Title= is awaited, a line "Author=x" is added to
        // the producer, and `next` stays put.
        if (next < fields.size() && line.rfind(fields[next].first, 0) == 0) {
            current = fields[next].second;
            *current = line.substr(std::strlen(fields[next].first));
            ++next;
        } else if (current) {
            *current += '\n';
            *current += line;
        }
    }
    // A line "Producer=" with nothing after it has overwritten the default, which is put back
    // here.
    if (info.producer.empty())
        info.producer = DocumentInfo{}.producer;
    return info;
}

DocumentInfo readDocumentInfo(const std::string& path) {
    // Through a descriptor that refuses a link planted under the name.
    platform::FileDescriptor fd = platform::openPrivateFile(path, platform::OpenMode::Read);
    if (!fd)
        throw InputError("cannot open the document information " + shownName(path) + ": " +
                         (errno == ELOOP    ? std::string("it is a symbolic link")
                          : errno == EINVAL ? std::string("it is not a plain file")
                                            : std::string(std::strerror(errno))));
    std::string text;
    if (!platform::readToEnd(fd.get(), text))
        throw InputError("cannot read the document information " + shownName(path) + ": " +
                         std::strerror(errno));
    return parseDocumentInfo(text);
}

} // namespace glyphon
