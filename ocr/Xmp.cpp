#include "ocr/Xmp.h"

namespace glyphon {

std::string xmlEscape(const std::string& utf8) {
    std::string out;
    for (char ch : utf8) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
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
            if (c >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r')
                out += ch;
        }
    }
    return out;
}

std::string buildXmpPacket(const DocumentInfo& info, const std::optional<PdfDate>& created,
                           const PdfDate& modified) {
    auto alt = [](const std::string& value) {
        return "<rdf:Alt><rdf:li xml:lang=\"x-default\">" + xmlEscape(value) +
               "</rdf:li></rdf:Alt>";
    };
    auto element = [](const std::string& name, const std::string& value) {
        return "   <" + name + ">" + value + "</" + name + ">\n";
    };
    std::string x;
    x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n";
    x += " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
    x += element("pdfaid:part", "1");
    x += element("pdfaid:conformance", "B");
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    x += element("dc:format", "application/pdf");
    if (!info.title.empty())
        x += element("dc:title", alt(info.title));
    if (!info.author.empty())
        x += element("dc:creator",
                     "<rdf:Seq><rdf:li>" + xmlEscape(info.author) + "</rdf:li></rdf:Seq>");
    if (!info.subject.empty())
        x += element("dc:description", alt(info.subject));
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
    x += element("pdf:Producer", xmlEscape(info.producer));
    if (!info.keywords.empty())
        x += element("pdf:Keywords", xmlEscape(info.keywords));
    x += "  </rdf:Description>\n";
    x += "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    if (!info.creator.empty())
        x += element("xmp:CreatorTool", xmlEscape(info.creator));
    if (created)
        x += element("xmp:CreateDate", toXmpDateText(*created));
    x += element("xmp:ModifyDate", toXmpDateText(modified));
    x += element("xmp:MetadataDate", toXmpDateText(modified));
    x += "  </rdf:Description>\n";
    x += " </rdf:RDF>\n";
    x += "</x:xmpmeta>\n";
    // Room for an editor to change the packet in place.
    for (int i = 0; i < 20; ++i)
        x += std::string(99, ' ') + "\n";
    x += "<?xpacket end=\"w\"?>";
    return x;
}

} // namespace glyphon
