// Inputs that once crashed or hung the converter (see data/README.md) must
// now end in a result or a ConverterError, within the page time limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ConverterFixture.h"

namespace {

class FuzzRegression : public ::testing::Test, public ConverterFixture {};

TEST_F(FuzzRegression, EveryFixtureEndsWithoutCrash) {
    const std::filesystem::path data = std::filesystem::path(CONVERTER_TEST_DATA) / "fuzz";
    int fixtures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        ++fixtures;
        SCOPED_TRACE(entry.path().filename().string());
        ConverterOptions o = options();
        o.pageTimeLimit = std::chrono::seconds(5);
        // The converter only ever creates its files new.
        std::filesystem::remove(folder.path("out.tif"));
        std::filesystem::remove(folder.path("out.DAT"));
        TPDFToTiff converter(o);
        bool hasText = false;
        try {
            converter.PDFRenderFromFile(entry.path().string(), hasText);
        } catch (const ConverterError&) {
        }
        converter.RemoveBlankPages(0.01);
        try {
            converter.SaveTiff(folder.path("out.tif"));
        } catch (const ConverterError&) {
        }
        converter.SaveDocInfo(folder.path("out.DAT"));
    }
    if (fixtures == 0)
        GTEST_SKIP() << "no fixtures in " << data;
}

} // namespace
