// The manual pages and the programs' --help say the same: every option,
// command, column and setting of the help stands in the page, and every
// option that the page's OPTIONS section names is one the program knows.
#include "ChildProcess.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct Page {
    const char* program;
    const char* file;
};

const Page pages[] = {{"ScandorRun", "ScandorRun.8"},
                      {"ScandorSetup", "ScandorSetup.8"},
                      {"ScandorConfig", "ScandorConfig.1"},
                      {"Glyphon64", "Glyphon64.1"}};

// The page's text with roff's escapes for fonts, hyphens and backslashes
// resolved, so that it can be searched for what the help prints.
std::string PageText(const std::string& file) {
    std::ifstream in(std::string(SCANDOR_MAN_DIR) + "/" + file);
    std::ostringstream roff;
    roff << in.rdbuf();
    std::string text = std::regex_replace(roff.str(), std::regex(R"(\\f(\(..|\[[^\]]*\]|.))"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// The page's OPTIONS section, up to the next heading.
std::string Section(const std::string& text, const std::string& heading) {
    const auto start = text.find(".SH " + heading + "\n");
    if (start == std::string::npos)
        return {};
    const auto end = text.find("\n.SH ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern, int group = 0) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[group].str());
    return found;
}

const std::regex option(R"(--[a-z][a-z-]*)");

} // namespace

TEST(ManPages, SayWhatTheProgramsHelpSays) {
    for (const auto& page : pages) {
        const ProgramResult help = RunToEnd(ProgramDir() + "/" + page.program, {"--help"});
        ASSERT_EQ(help.status, 0) << page.program;
        const std::string text = PageText(page.file);
        ASSERT_NE(text.find(".TH"), std::string::npos) << page.file;

        std::set<std::string> wanted = Matches(help.out, option);
        // ScandorSetup's commands, and the columns and settings it lists
        // from the schema: a column added there needs its line in the page.
        for (const auto& command :
             Matches(help.out, std::regex(R"(\] ((task|settings) [a-z]+))"), 1))
            wanted.insert(command);
        for (const auto& column : Matches(help.out, std::regex(R"(\n  ([A-Z][A-Za-z0-9]+)  )"), 1))
            wanted.insert(column);
        EXPECT_GE(wanted.size(), 2u) << page.program;
        for (const auto& word : wanted)
            EXPECT_NE(text.find(word), std::string::npos)
                << page.file << " does not mention " << word << " of " << page.program << " --help";

        const std::string options = Section(text, "OPTIONS");
        EXPECT_FALSE(options.empty()) << page.file;
        for (const auto& named : Matches(options, option))
            EXPECT_NE(help.out.find(named), std::string::npos)
                << page.file << " names " << named << ", which " << page.program
                << " --help does not know";
    }
}

TEST(ManPages, RenderWithoutWarnings) {
    if (RunToEnd("/bin/sh", {"-c", "command -v groff"}).status != 0)
        GTEST_SKIP() << "groff is not installed";
    for (const auto& page : pages) {
        const ProgramResult r =
            RunToEnd("/bin/sh", {"-c", "groff -man -Tutf8 -ww -z \"$0\"",
                                 std::string(SCANDOR_MAN_DIR) + "/" + page.file});
        EXPECT_EQ(r.status, 0) << page.file << r.err;
        EXPECT_EQ(r.err, "") << page.file;
    }
}
