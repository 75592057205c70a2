/*
 * Checks how source text and dates are made fit for a PDF's metadata. cleanMetadataText is tested
 * alone for what it drops and where it cuts; makePdfMetadata and infoDictionary are tested in
 * sequence, with the finished dictionary searched for its date entries.
 */
#include "ocr/PdfMetadata.h"

#include <gtest/gtest.h>

using glyphon::cleanMetadataText;

TEST(PdfMetadataTest, TextKeepsOnlyWhatPdfStringsAndXmlBothHold) {
    // Malformed bytes vanish without a substitute while the spaces around them stay, hence five
    // spaces before "gone". CR LF gives one LF, not two. U+FEFF within the text is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"Prüfbericht <Entwurf> & \"Anhang\"", "Prüfbericht <Entwurf> & \"Anhang\""},
        // An XML reader turns CR and CR LF into LF: the Info text does too.
        {"A\rB\r\nC\nD", "A\nB\nC\nD"},
        {"A\rB\x01"
         "C\x1b"
         "D",
         "A\nBCD"},
        {"tab\tkept", "tab\tkept"},
        {"DEL\x7f and C1\xC2\x85 dropped", "DEL and C1 dropped"},
        {"not XML: \xEF\xBF\xBE\xEF\xBF\xBF.", "not XML: ."},
        {"bytes \xED\xA0\x80 \xE0\x80\xAF \xF4\x90\x80\x80 \xFF gone", "bytes     gone"},
        {"\xF0\x9F\x98\x80 and \xEF\xBB\xBF stay", "\xF0\x9F\x98\x80 and \xEF\xBB\xBF stay"},
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(cleanMetadataText(raw), clean) << raw;
}

TEST(PdfMetadataTest, LongTextIsCutToWhatAPdfStringHolds) {
    // 32766 UTF-16 units and the byte-order mark fill 65534 bytes.
    std::string letters;
    for (int i = 0; i < 40000; ++i)
        letters += "\xC3\xA9";
    // Each letter takes two bytes in UTF-8 but one UTF-16 unit, so 32766 of the 40000 remain.
    EXPECT_EQ(cleanMetadataText(letters).size(), 2u * 32766);
    // A character of two units is not cut in half.
    std::string faces;
    for (int i = 0; i < 20000; ++i)
        faces += "\xF0\x9F\x98\x80";
    // Each face takes four bytes and two units: 16383 of them fill the 32766 units.
    EXPECT_EQ(cleanMetadataText(faces).size(), 4u * 16383);
}

TEST(PdfMetadataTest, InfoDictionaryWritesDatesInTheirCanonicalFormOrNotAtAll) {
    // Time and offset keep their defaults; with hasZone set, the zero offset is written as Z.
    glyphon::PdfDate modified;
    modified.year = 2025;
    modified.month = 4;
    modified.day = 2;
    modified.hasZone = true;
    const std::pair<const char*, const char*> cases[] = {
        {"20250301120000+01'00'", "/CreationDate (D:20250301120000+01'00')"},
        {"D:20250301120000Z00'00'", "/CreationDate (D:20250301120000Z)"},
        {"D:20250301120000+01'00'12'", nullptr},
        {"yesterday", nullptr},
    };
    for (auto [source, written] : cases) {
        glyphon::DocumentInfo info;
        info.creationDate = source;
        const auto metadata = glyphon::makePdfMetadata(info, modified);
        const std::string dict = glyphon::infoDictionary(metadata);
        // A refused date must be absent from the metadata as well as from the dictionary text.
        EXPECT_EQ(metadata.created.has_value(), written != nullptr) << source;
        if (written)
            EXPECT_NE(dict.find(written), std::string::npos) << dict;
        else
            EXPECT_EQ(dict.find("/CreationDate"), std::string::npos) << dict;
        // The modification date is written in every case, whatever became of the creation date.
        EXPECT_NE(dict.find("/ModDate (D:20250402000000Z)"), std::string::npos) << dict;
    }
}
