/*
 * Checks how the text of an Info file becomes the document's title, author and other fields,
 * mostly from strings in memory. Keys are expected in a fixed order, and that order decides
 * whether a line starts a new field or continues the one before. The UTF-8 check is tested by
 * itself.
 */
#include "ocr/DocumentInfo.h"
#include "ocr/Errors.h"
#include "ocr/Utf8.h"

#include <gtest/gtest.h>

using glyphon::parseDocumentInfo;

TEST(DocumentInfoTest, ReadsTheEightLinesOfTheRunner) {
    auto info = parseDocumentInfo("Producer=Vellmark Scandor Pro\r\nTitle=Größe\r\nCompany=A=B\r\n"
                                  "CreationDate=D:20250301120000+01'00'\r\nCreator=Word\r\n"
                                  "Author=Jürgen\r\nSubject=\r\nKeywords=k1, k2\r\n");
    EXPECT_EQ(info.producer, "Vellmark Scandor Pro");
    EXPECT_EQ(info.title, "Größe");
    EXPECT_EQ(info.company, "A=B");
    EXPECT_EQ(info.creationDate, "D:20250301120000+01'00'");
    EXPECT_EQ(info.creator, "Word");
    EXPECT_EQ(info.author, "Jürgen");
    EXPECT_EQ(info.subject, "");
    EXPECT_EQ(info.keywords, "k1, k2");
}

TEST(DocumentInfoTest, ValueWithLineBreaksContinuesOnTheNextLines) {
    // A line that is not the next key belongs to the value before it, even
    // when it looks like a key that came earlier.
    auto info = parseDocumentInfo("Producer=P\r\nTitle=First\r\nTitle=second\r\nCompany=C\r\n"
                                  "CreationDate=\r\nCreator=\r\nAuthor=\r\nSubject=a\r\nb\r\n"
                                  "Keywords=k\r\n");
    // After Title the next key is Company, so the second "Title=" line is plain text. The CRLF
    // between the two parts comes back as a single \n.
    EXPECT_EQ(info.title, "First\nTitle=second");
    EXPECT_EQ(info.company, "C");
    EXPECT_EQ(info.subject, "a\nb");
    EXPECT_EQ(info.keywords, "k");
}

// The Latin-1 literal below is split after \xDF because the hex escape would otherwise take in the
// letter e.
TEST(DocumentInfoTest, ToleratesBomLatin1AndMissingLines) {
    auto bom = parseDocumentInfo("\xEF\xBB\xBFProducer=P\r\nTitle=T\r\n");
    EXPECT_EQ(bom.producer, "P");
    EXPECT_EQ(bom.title, "T");
    EXPECT_EQ(bom.keywords, "");
    // An older writer's code page: the letters survive.
    EXPECT_EQ(parseDocumentInfo("Producer=P\r\nTitle=Gr\xF6\xDF"
                                "e\r\n")
                  .title,
              "Größe");
    // Even empty input gives a usable result, with the default producer filled in.
    EXPECT_EQ(parseDocumentInfo("").producer, "Vellmark Scandor Pro");
}

TEST(DocumentInfoTest, MissingFileIsAnInputError) {
    EXPECT_THROW(glyphon::readDocumentInfo("/nonexistent/x.DAT"), glyphon::InputError);
}

TEST(DocumentInfoTest, Utf8Validation) {
    EXPECT_TRUE(glyphon::isValidUtf8("plain, ä, €, 😀"));
    EXPECT_FALSE(glyphon::isValidUtf8("\xC3"));         // cut
    EXPECT_FALSE(glyphon::isValidUtf8("\xC0\xAF"));     // overlong
    // 0xE4 announces a three-byte character, but a plain space follows it.
    EXPECT_FALSE(glyphon::isValidUtf8("\xE4 Latin-1")); // stray lead byte
}
