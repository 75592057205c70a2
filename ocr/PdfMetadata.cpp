/*
 * Turns the raw document information into one cleaned record and renders that record as the PDF
 * Info dictionary. makePdfMetadata passes each text through cleanMetadataText and parses the
 * creation date; infoDictionary then formats the result, choosing the string form for each value
 * through pdfTextString.
 */
#include "ocr/PdfMetadata.h"

#include "ocr/TextLayer.h"
#include "ocr/Utf8.h"

namespace glyphon {
namespace {

// UTF-16 units that, with the byte-order mark, fill at most 65534 bytes.
constexpr std::size_t kMaxUtf16Units = 32766;

bool keptInMetadata(char32_t c) {
    if (c == '\t' || c == '\n')
        return true;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;
    // Not characters of XML 1.0.
    return c != 0xFFFE && c != 0xFFFF;
}

} // namespace

std::string cleanMetadataText(const std::string& utf8) {
    std::string out;
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = 0;
        // Nothing is appended for bytes that do not decode. The loop ends only because
        // nextCodePoint moves `at` forward in this case too.
        if (!nextCodePoint(utf8, at, c))
            continue;
        if (c == '\r') {
            if (at < utf8.size() && utf8[at] == '\n')
                continue; // the LF that follows stands for both
            c = '\n';
        }
        if (!keptInMetadata(c))
            continue;
        // Characters from U+10000 up take a surrogate pair, so U+1F600 counts as 2. The limit is
        // tested before appending, so the cut falls between characters and never splits a pair.
        units += c < 0x10000 ? 1 : 2;
        if (units > kMaxUtf16Units)
            break;
        appendUtf8(out, c);
    }
    return out;
}

PdfMetadata makePdfMetadata(const DocumentInfo& info, const PdfDate& modified) {
    PdfMetadata m;
    m.producer = cleanMetadataText(info.producer);
    m.title = cleanMetadataText(info.title);
    m.author = cleanMetadataText(info.author);
    m.subject = cleanMetadataText(info.subject);
    m.keywords = cleanMetadataText(info.keywords);
    m.creator = cleanMetadataText(info.creator);
    m.company = cleanMetadataText(info.company);
    m.created = parsePdfDate(info.creationDate);
    m.modified = modified;
    return m;
}

std::string pdfTextString(const std::string& utf8) {
    bool plain = true;
    // A tab or line feed, though kept by the cleaning, also makes the text non-plain and sends it
    // to the hex form.
    for (unsigned char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7f;
    if (plain) {
        std::string out = "(";
        for (char c : utf8) {
            // Unescaped, these would end or unbalance the literal string: "a(b" becomes "(a\(b)".
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        return out + ")";
    }
    int units = 0;
    return "<FEFF" + utf16HexOf(utf8, units) + ">";
}

std::string infoDictionary(const PdfMetadata& m) {
    std::string dict = "<<";
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            dict += std::string(" ") + key + " " + pdfTextString(value);
    };
    add("/Producer", m.producer);
    add("/Title", m.title);
    add("/Author", m.author);
    add("/Subject", m.subject);
    add("/Keywords", m.keywords);
    add("/Creator", m.creator);
    add("/Company", m.company);
    // An unparsed creation date leaves its entry out, while /ModDate is written in every case.
    if (m.created)
        add("/CreationDate", toPdfDateText(*m.created));
    add("/ModDate", toPdfDateText(m.modified));
    return dict + " >>";
}

} // namespace glyphon
