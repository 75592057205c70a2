/*
 * Pins down how the command line for an OCR program is put together. Two table tests feed plain
 * strings to the variable replacement and the splitter. The fixture tests build from context()
 * instead, so settings are written to the config table before openDataModule() is called.
 */
#include "runner/OcrHandoff.h"

#include "RunnerFixture.h"

#include <unistd.h>

// The order shows in the third case: {Destination} first becomes /o{Filename}/, and only the later
// {Filename} step makes that /oa.pdf/. Unknown or unclosed names stay as they are.
TEST(ReplaceOcrVariables, ReplacesEveryOccurrenceInOrderIgnoringCase) {
    struct Case {
        std::string templ, folder, expected;
    } cases[] = {
        {"-i {source} -o {DESTINATION}{Filename}", "/out/", "-i /c/x.tif -o /out/a.pdf"},
        {"{Source} {SOURCE}", "/out/", "/c/x.tif /c/x.tif"},
        {"{Destination}", "/o{Filename}/", "/oa.pdf/"}, // a later variable inside an earlier value
        {"{Other} {Source", "/out/", "{Other} {Source"},
        {"", "/out/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceOcrVariables(c.templ, "/c/x.tif", c.folder, "a.pdf"), c.expected)
            << c.templ;
}

// A quoted empty string still counts as one empty argument, while an empty template or extra
// blanks add none.
TEST(SplitOcrTemplate, SplitsAtBlanksOutsideQuotesAndDropsTheQuotes) {
    struct Case {
        std::string templ;
        std::vector<std::string> expected;
    } cases[] = {
        {"-i {Source} -o", {"-i", "{Source}", "-o"}},
        {"  a   b ", {"a", "b"}},
        {"\"--out={Destination}{Filename}\" x", {"--out={Destination}{Filename}", "x"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitOcrTemplate(c.templ), c.expected) << c.templ;
}

class OcrSettingsTest : public RunnerFixture {};

TEST_F(OcrSettingsTest, ProgramPathAndArgumentsFollowTheSettings) {
    ExecSql(dir.root(), "UPDATE config SET UseExOCR = 1, OcrAppPath = '/opt/ocr/', "
                        "OcrAppName = 'tool', OcrAppParam = ''");
    openDataModule();
    EXPECT_EQ(OcrProgramPath(context().settings), "/opt/ocr/tool");
    // With UseExOCR set, an empty OcrAppParam means no arguments, not the default Source= list.
    EXPECT_TRUE(BuildOcrArguments(context(), "/c/x.tif", "/out/a.pdf", "/c/y.DAT").empty());
    // Relies on /opt/ocr/tool not existing on the test machine.
    try {
        TJob job;
        StartOcrApp(context(), job);
        FAIL() << "a missing program must be reported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File not exists, Glyphon64.exe: /opt/ocr/tool");
    }
}

TEST_F(OcrSettingsTest, DefaultArgumentsCarryNoQuotesAndAFixedCallerId) {
    openDataModule();
    // The blank and the quotes must arrive unchanged, each inside a single argument.
    auto args = BuildOcrArguments(context(), "/c/x y.tif", "/out/\"a\".pdf", "/c/y.DAT");
    std::vector<std::string> expected = {
        "Source=/c/x y.tif", "Dest=/out/\"a\".pdf",          "Info=/c/y.DAT",
        "PDFA=NO",           "PID=VellmarkScandorRunner-34", "I=" + std::to_string(::getpid())};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(std::string(OcrCallerId).size(), 24u);
}
