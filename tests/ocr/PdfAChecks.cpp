/*
 * Reads a PDF from memory and gathers, as lines of text in one shared report, what exceeds the
 * limits or sets the Info dictionary and the XMP packet at odds. checkPdfA runs two passes:
 * checkLimits sends the indirect objects and then the operands of each page's contents through one
 * LimitCheck, and checkAgreement parses the packet and compares it with Info entry by entry. A
 * finding is added to the list instead of thrown, so one call can report several; a file that
 * cannot be opened or parsed throws.
 */
#include "PdfAChecks.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <regex>
#include <stdexcept>

namespace ocrtest {
namespace {

constexpr long long kLargestInteger = 2147483647LL;
constexpr double kLargestReal = 32767;
constexpr std::size_t kMostDecimals = 5;
constexpr std::size_t kMostArrayEntries = 8191;
constexpr std::size_t kMostDictionaryEntries = 4095;
constexpr std::size_t kMostStringBytes = 65535;
constexpr std::size_t kMostNameBytes = 127;
constexpr std::size_t kProblemsShown = 20;

// Keeps a reference to the report, which therefore has to outlive it. `inContent` changes nothing
// about the limits; it decides whether a number also counts towards largestContentNumber.
class LimitCheck {
  public:
    explicit LimitCheck(PdfAReport& report) : report_(report) {}

    // `object` and what it holds directly; the indirect objects it refers
    // to are checked on their own.
    void check(QPDFObjectHandle object, const std::string& where, bool inContent) {
        if (object.isInteger()) {
            const long long value = object.getIntValue();
            noteNumber(static_cast<double>(value), inContent);
            // The range is not symmetric: -2147483648 passes, 2147483648 is reported.
            if (value > kLargestInteger || value < -kLargestInteger - 1)
                problem(where + ": integer " + std::to_string(value));
        } else if (object.isReal()) {
            // Handed on as written, not as a double: the number of decimals shows only in the
            // text.
            checkReal(object.getRealValue(), where, inContent);
        } else if (object.isString()) {
            if (object.getStringValue().size() > kMostStringBytes)
                problem(where + ": string of " + std::to_string(object.getStringValue().size()) +
                        " bytes");
        } else if (object.isName()) {
            checkName(object.getName(), where);
        } else if (object.isArray()) {
            if (static_cast<std::size_t>(object.getArrayNItems()) > kMostArrayEntries)
                problem(where + ": array of " + std::to_string(object.getArrayNItems()) +
                        " entries");
            // Indirect items are left out because checkLimits passes each of them in itself.
            // Following them would repeat work and, through the /Kids and /Parent of a page tree,
            // never end.
            for (auto& item : object.aitems())
                if (!item.isIndirect())
                    check(item, where, inContent);
        } else if (object.isDictionary() || object.isStream()) {
            // qpdf does not count a stream as a dictionary, hence the two tests above. Of a stream
            // only the dictionary is looked at here.
            QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
            if (dict.getKeys().size() > kMostDictionaryEntries)
                problem(where + ": dictionary of " + std::to_string(dict.getKeys().size()) +
                        " entries");
            for (auto& [key, value] : dict.ditems()) {
                checkName(key, where);
                // The key is added to the place, so a nested problem reads like "object 12
                // /Resources /Font: dictionary of 5000 entries".
                if (!value.isIndirect())
                    check(value, where + " " + key, inContent);
            }
        }
    }

  private:
    void checkReal(const std::string& text, const std::string& where, bool inContent) {
        const std::size_t point = text.find('.');
        // "0.12345" has 7 - 1 - 1 = 5 decimals and passes; "0.123456" has 6 and is reported.
        // Trailing zeros count too.
        if (point != std::string::npos && text.size() - point - 1 > kMostDecimals)
            problem(where + ": real " + text + " has more than five decimals");
        // std::from_chars accepts no leading plus sign, which a PDF number may have. rfind with
        // position 0 looks at the start of the text only.
        const char* first = text.data() + (text.rfind('+', 0) == 0 ? 1 : 0);
        double value = 0;
        // A number too large for a double also ends here, and then does not enter the maximum.
        if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc()) {
            problem(where + ": unreadable real " + text);
            return;
        }
        noteNumber(value, inContent);
        if (std::abs(value) > kLargestReal)
            problem(where + ": real " + text);
    }

    void checkName(const std::string& name, const std::string& where) {
        // qpdf keeps the slash.
        if (name.size() - 1 > kMostNameBytes)
            problem(where + ": name of " + std::to_string(name.size() - 1) + " bytes");
    }

    // Compares magnitudes, so -500 outweighs 300. Numbers within the limits are recorded as well.
    void noteNumber(double value, bool inContent) {
        if (inContent)
            report_.largestContentNumber = std::max(report_.largestContentNumber, std::abs(value));
    }

    void problem(const std::string& text) { report_.problems.push_back(text); }

    PdfAReport& report_;
};

// Takes the objects qpdf parses out of a page's contents. Operators are passed over; operands go
// through the same LimitCheck as the file's objects, arrays and dictionaries with all they hold
// directly.
class ContentCheck : public QPDFObjectHandle::ParserCallbacks {
  public:
    ContentCheck(LimitCheck& limits, std::string where)
        : limits_(limits), where_(std::move(where)) {}
    void handleObject(QPDFObjectHandle object) override {
        if (!object.isOperator())
            limits_.check(object, where_, true);
    }
    void handleEOF() override {}

  private:
    LimitCheck& limits_;
    std::string where_;
};

void checkLimits(QPDF& pdf, PdfAReport& report) {
    LimitCheck limits(report);
    // These are the indirect objects; with the direct values check() descends into, each nesting
    // level is reached once. Page contents are mere stream data to this pass, so they need the
    // second one below.
    for (auto& object : pdf.getAllObjects())
        limits.check(object, "object " + std::to_string(object.getObjectID()), false);
    int number = 0;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        ContentCheck content(limits, "content of page " + std::to_string(++number));
        page.parseContents(&content);
    }
}

// The properties PDF/A maps the Info entries to, and the text of each that
// the packet holds (inside its rdf:Alt or rdf:Seq if it has one).
const std::map<std::string, std::string> kInfoToXmp = {
    {"/Title", "dc:title"},
    {"/Author", "dc:creator"},
    {"/Subject", "dc:description"},
    {"/Keywords", "pdf:Keywords"},
    {"/Creator", "xmp:CreatorTool"},
    {"/Producer", "pdf:Producer"},
    {"/CreationDate", "xmp:CreateDate"},
    {"/ModDate", "xmp:ModifyDate"},
};

// Returns the text of each mapped property found, keyed by its qualified name. `open` is the stack
// of open elements, and `property` stays set from a property's start tag to its end tag, so that
// text deeper down can be credited to it. After an XML error the result holds what was read before
// it.
std::map<std::string, std::string> readXmp(const QByteArray& packet, PdfAReport& report) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is converted to a QString, so the type must be
    // spelled out: with auto, hasError() would be asked before anything was decoded. The XML
    // reader gets the raw packet.
    const QString decoded = utf8(packet);
    if (utf8.hasError())
        report.problems.push_back("XMP: not well-formed UTF-8");

    std::map<std::string, std::string> direct, listed;
    std::vector<std::string> open;
    std::string property; // the mapped property we are in, if any
    QXmlStreamReader xml(packet);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            open.push_back(xml.qualifiedName().toString().toStdString());
            for (const auto& [key, name] : kInfoToXmp)
                if (open.back() == name)
                    property = name;
        } else if (xml.isEndElement()) {
            if (!open.empty() && open.back() == property)
                property.clear();
            if (!open.empty())
                open.pop_back();
        } else if (xml.isCharacters() && !property.empty()) {
            // Appended, since the reader may deliver one text in several pieces.
            const std::string text = xml.text().toString().toStdString();
            if (open.back() == "rdf:li")
                listed[property] += text;
            else if (open.back() == property)
                direct[property] += text;
        }
    }
    if (xml.hasError())
        report.problems.push_back("XMP: not well-formed XML: " + xml.errorString().toStdString() +
                                  " at line " + std::to_string(xml.lineNumber()));
    // White space between a property's tag and its rdf:Alt or rdf:Seq lands in `direct`; the text
    // of the list items replaces it.
    for (auto& [name, text] : listed)
        direct[name] = text;
    return direct;
}

// A date's fields in order (year ... second, zone), or nothing when the text
// is not in the canonical form of its notation.
std::vector<std::string> dateFields(const std::string& text, bool xmp) {
    // Both patterns have the same ten groups in the same order, so their fields can be compared
    // one to one. "D:20250301120000+01'00'" and "2025-03-01T12:00:00+01:00" both give 2025, 03,
    // 01, 12, 00, 00, an empty Z, +, 01, 00.
    static const std::regex pdfForm(
        R"(D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(?:(Z)|([+-])(\d\d)'(\d\d)')?)");
    static const std::regex xmpForm(
        R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:(Z)|([+-])(\d\d):(\d\d))?)");
    std::smatch match;
    if (!std::regex_match(text, match, xmp ? xmpForm : pdfForm))
        return {};
    std::vector<std::string> fields;
    // Group 0 is the whole match. A group that took no part gives an empty string, so a readable
    // date has ten fields and an empty list can only mean a mismatch.
    for (std::size_t i = 1; i < match.size(); ++i)
        fields.push_back(match[i].str());
    return fields;
}

void checkAgreement(QPDF& pdf, PdfAReport& report) {
    auto metadata = pdf.getRoot().getKey("/Metadata");
    if (!metadata.isStream()) {
        report.problems.push_back("no XMP metadata stream");
        return;
    }
    // The bytes as stored, with no filter undone: a compressed packet would reach the XML reader
    // as it is and be reported.
    auto raw = metadata.getRawStreamData();
    const auto xmp = readXmp(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()),
                                        static_cast<qsizetype>(raw->getSize())),
                             report);
    auto info = pdf.getTrailer().getKey("/Info");
    for (const auto& [key, name] : kInfoToXmp) {
        const bool inInfo = info.isDictionary() && info.hasKey(key);
        const auto found = xmp.find(name);
        if (!inInfo && found == xmp.end())
            continue;
        if (inInfo != (found != xmp.end())) {
            report.problems.push_back(key + " and " + name + ": only in " +
                                      (inInfo ? "the Info dictionary" : "the XMP"));
            continue;
        }
        // From here on the entry is in both places, so `found` may be dereferenced.
        const std::string infoText = info.getKey(key).getUTF8Value();
        const bool isDate = key == "/CreationDate" || key == "/ModDate";
        if (isDate) {
            const auto infoFields = dateFields(infoText, false);
            const auto xmpFields = dateFields(found->second, true);
            // Two unreadable dates would give two equal empty lists, so emptiness is tested first.
            // Fields are compared as text: Z and +00:00 count as different.
            if (infoFields.empty() || xmpFields.empty() || infoFields != xmpFields)
                report.problems.push_back(key + " '" + infoText + "' and " + name + " '" +
                                          found->second + "' are not one canonical date");
        } else if (infoText != found->second) {
            report.problems.push_back(key + " '" + infoText + "' differs from " + name + " '" +
                                      found->second + "'");
        }
    }
}

} // namespace

std::string PdfAReport::summary() const {
    std::string text;
    // With 23 problems this gives 20 lines and "... and 3 more"; with none, an empty text.
    for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
        text += problems[i] + "\n";
    if (problems.size() > kProblemsShown)
        text += "... and " + std::to_string(problems.size() - kProblemsShown) + " more\n";
    return text;
}

PdfAReport checkPdfA(const std::string& pdfPath) {
    PdfAReport report;
    // From memory: read from the file, qpdf seeks for every token.
    std::ifstream in(pdfPath, std::ios::binary);
    // Reading through the buffer iterators leaves the stream's state alone, so the test after it
    // still tells whether the file could be opened.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in)
        throw std::runtime_error("cannot read " + pdfPath);
    // Declared after `bytes` and so destroyed before it: qpdf reads from this buffer without
    // copying it.
    QPDF pdf;
    pdf.processMemoryFile(pdfPath.c_str(), bytes.data(), bytes.size());
    checkLimits(pdf, report);
    checkAgreement(pdf, report);
    return report;
}

} // namespace ocrtest
