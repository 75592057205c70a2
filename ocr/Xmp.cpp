/*
 * Builds the XMP packet as one string, from the opening marker down to the closing one. Text from
 * the metadata goes through xmlEscape on its way in, which decodes it character by character and
 * encodes again what XML may hold. Dates are formatted by toXmpDateText instead.
 */
#include "ocr/Xmp.h"

#include "ocr/Utf8.h"

namespace glyphon {

std::string xmlEscape(const std::string& utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = 0;
        // The decoder has already moved `at` past the bad byte, so the loop still advances: 41 FF
        // 42 comes out as "AB".
        if (!nextCodePoint(utf8, at, c))
            continue;
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Surrogates need no test here because the decoder refuses them.
            if ((c >= 0x20 && c != 0xFFFE && c != 0xFFFF) || c == '\t' || c == '\n' || c == '\r')
                appendUtf8(out, c);
        }
    }
    return out;
}

std::string buildXmpPacket(const PdfMetadata& metadata) {
    // Escapes its value itself, so callers pass the raw text.
    auto alt = [](const std::string& value) {
        return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(value) +
               "</rdf:li></rdf:Alt>";
    };
    // Inserts the value as it stands, because it may hold nested markup; plain text must be
    // escaped by the caller.
    auto element = [](const std::string& name, const std::string& value) {
        return "   <" + name + ">" + value + "</" + name + ">\n";
    };
    std::string x;
    // The three bytes in `begin` are U+FEFF in UTF-8, which tells a reader the packet's encoding.
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    x += element("pdfaid:part", "1");
    x += element("pdfaid:conformance", "B");
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    x += element("dc:format", "application/pdf");
    if (!metadata.title.empty())
        x += element("dc:title", alt(metadata.title));
    // The whole author string becomes a single list entry, even if it names several people.
    if (!metadata.author.empty())
        x += element("dc:creator",
                     "<rdf:Seq><rdf:li>" + xmlEscape(metadata.author) + "</rdf:li></rdf:Seq>");
    if (!metadata.subject.empty())
        x += element("dc:description", alt(metadata.subject));
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    if (!metadata.producer.empty())
        x += element("pdf:Producer", xmlEscape(metadata.producer));
    if (!metadata.keywords.empty())
        x += element("pdf:Keywords", xmlEscape(metadata.keywords));
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    // The `creator` field goes to xmp:CreatorTool; dc:creator above takes the author.
    if (!metadata.creator.empty())
        x += element("xmp:CreatorTool", xmlEscape(metadata.creator));
    if (metadata.created)
        x += element("xmp:CreateDate", toXmpDateText(*metadata.created));
    x += element("xmp:ModifyDate", toXmpDateText(metadata.modified));
    x += element("xmp:MetadataDate", toXmpDateText(metadata.modified));
    x += "  </rdf:Description>\n";
    x += " </rdf:RDF>\n";
    x += "</x:xmpmeta>\n";
    // Room for an editor to change the packet in place.
    for (int i = 0; i < 20; ++i)
        x += std::string(99, ' ') + "\n";
    // "w" marks the packet as writable, which goes with the 2000 bytes of padding before it.
    x += "<?xpacket end=\"w\"?>";
    return x;
}

} // namespace glyphon
