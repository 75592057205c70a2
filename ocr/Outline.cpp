/*
 * Reads a bookmarks file into a flat list of items in file order, where each item's level gives
 * its place in the tree. The text is read up to a size limit and split into lines: first a fixed
 * header, then level, page and escaped title separated by tabs. A damaged line is counted and
 * either left out or mended, and reading goes on; a missing or wrong header makes the whole text
 * unreadable. Failures to open or read come back as words in the result.
 */
#include "ocr/Outline.h"

#include "ocr/Utf8.h"
#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace glyphon {
namespace {

const char* const kHeader = "Scandor-Outline 1";

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Nothing comes back for an unknown escape, a backslash at the very end, or \x without two hex
// digits. For example, \x41 gives 4 * 16 + 1 = 65, the letter A.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 'x': {
            const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The whole text must be one decimal number: "12a", " 3", "+3", an empty field and a value too
// large for int all give nothing. A minus sign passes here, so the caller checks the range.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

struct ParsedLine {
    int level = 0;
    int page = 0;
    std::string title;
};

// The line's fields, or why it cannot be read.
std::optional<ParsedLine> parseLine(std::string_view line, std::string& why) {
    const std::size_t firstTab = line.find('\t');
    // A missing first tab is passed on as npos, so the one test below covers both tabs. Further
    // tabs are not looked for and stay in the title.
    const std::size_t secondTab =
        firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
    if (secondTab == std::string_view::npos) {
        why = "not three fields";
        return std::nullopt;
    }
    const auto level = number(line.substr(0, firstTab));
    const auto page = number(line.substr(firstTab + 1, secondTab - firstTab - 1));
    if (!level || *level < 1 || !page || *page < 0) {
        why = "no level or page number";
        return std::nullopt;
    }
    // Unescaped only after the split, so that an escaped tab in a title is not taken for a
    // separator.
    auto title = unescape(line.substr(secondTab + 1));
    if (!title) {
        why = "a broken escape in the title";
        return std::nullopt;
    }
    // Checked after unescaping, because \x can produce any byte.
    if (!isValidUtf8(*title)) {
        why = "a title that is not UTF-8";
        return std::nullopt;
    }
    return ParsedLine{*level, *page, std::move(*title)};
}

} // namespace

Outline parseOutline(const std::string& text) {
    Outline outline;
    // Counts every damaged line but keeps the reason of the first one only.
    auto damage = [&outline](const std::string& why) {
        if (outline.damagedLines++ == 0)
            outline.firstDamage = why;
    };
    std::size_t start = 0;
    bool header = true;
    // Once the item limit is reached the remaining lines are ignored and not counted as damage.
    while (start < text.size() && outline.items.size() < kMaxOutlineItems) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // For a last line without a line break this lands one past the size, which ends the loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (header) {
            header = false;
            if (line != kHeader) {
                outline.whollyUnreadable = true;
                return outline;
            }
            continue;
        }
        if (line.empty())
            continue;
        std::string why;
        auto parsed = parseLine(line, why);
        if (!parsed) {
            // What level it had is unknown: the lines after it are taken as
            // they come.
            damage(why);
            continue;
        }
        // Left out without being counted as damage. The next line's level is still measured
        // against the last item kept.
        if (parsed->level > kMaxOutlineLevel)
            continue;
        // An item may go at most one level below the one before it, and the first must be at level
        // 1. After an item of level 1, a line of level 4 is kept at level 2, so no item lacks a
        // parent; going back up by several levels is fine.
        const int deepest = outline.items.empty() ? 1 : outline.items.back().level + 1;
        if (parsed->level > deepest) {
            damage("a level deeper than one below the line before");
            parsed->level = deepest;
        }
        outline.items.push_back({parsed->level, std::move(parsed->title), parsed->page});
    }
    // Still set when the text was empty and the loop never ran.
    if (header)
        outline.whollyUnreadable = true;
    return outline;
}

OutlineFile readOutlineFile(const std::string& path) {
    OutlineFile file;
    platform::FileDescriptor fd = platform::openPrivateFile(path, platform::OpenMode::Read);
    if (!fd) {
        // No file is an ordinary case: present stays false and problem empty, so a caller sees
        // neither bookmarks nor an error.
        if (errno == ENOENT)
            return file;
        file.present = true;
        file.problem = errno == ELOOP    ? std::string("it is a symbolic link")
                       : errno == EINVAL ? std::string("it is not a plain file")
                                         : std::string(std::strerror(errno));
        return file;
    }
    file.present = true;
    std::string text;
    char buffer[65536];
    while (text.size() < kMaxOutlineFileBytes) {
        // The bytes gathered so far are also the offset of the next read, so a short read simply
        // continues where it stopped. On an error the part already read is dropped and the outline
        // stays empty.
        const long n = platform::readSomeAt(fd.get(), buffer, sizeof buffer, text.size());
        if (n < 0) {
            file.problem = std::strerror(errno);
            return file;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    if (text.size() > kMaxOutlineFileBytes) {
        // The last line may be cut: it goes, the lines before it stay.
        text.resize(kMaxOutlineFileBytes);
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    }
    file.outline = parseOutline(text);
    // Repeated as a problem, so that a caller testing only that field also learns of a wrong
    // header.
    if (file.outline.whollyUnreadable)
        file.problem = "it is not a bookmarks file";
    return file;
}

} // namespace glyphon
