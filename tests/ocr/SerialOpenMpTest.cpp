// Compiled with -fopenmp, so that the compiler's own OpenMP calls run
// against the program's serial definitions, as the engine library's do.
#include "ocr/SerialOpenMp.h"

#include "OcrTestSupport.h"
#include "TempFolder.h"
#include "ocr/Recognizer.h"
#include "ocr/Settings.h"
#include "ocr/TiffReader.h"

#include <chrono>
#include <gtest/gtest.h>
#include <omp.h>
#include <string>
#include <thread>
#include <vector>

// Puts a real page through the reader and the recognizer, so the engine's own parallel regions run
// against the serial definitions.
TEST(SerialOpenMpTest, TheEngineReadsAPageWithItsRegionsBoundToTheProgram) {
    TempFolder tmp;
    ocrtest::TiffPage page;
    page.content.lines.push_back({20, 80, 28, "Serial regions"});
    ocrtest::writeTiff(tmp.path("page.tif"), {page}, tmp.root());
    glyphon::TiffReader reader(tmp.path("page.tif"));
    glyphon::PageImage image = reader.readPage(0);
    glyphon::Recognizer recognizer(glyphon::defaultSettings(1).languageData, "eng");

    EXPECT_TRUE(glyphon::engineOpenMpRunsSerially());
    glyphon::PageText text = recognizer.recognize(*image.pix, 300, std::chrono::milliseconds(0));
    std::string words;
    // A space follows each word, hence the one at the end of the expected text. An extra or
    // missing word fails the comparison too.
    for (const auto& line : text.lines)
        for (const auto& word : line.words)
            words += word.text + " ";
    EXPECT_EQ(words, "Serial regions ");
}

// Four threads are asked for and none may be added. An iteration left out would show as 0 in runs,
// a repeated one as 2.
TEST(SerialOpenMpTest, ParallelForRunsEveryIterationOnceOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    std::vector<int> runs(1000, 0);
    bool elsewhere = false;
#pragma omp parallel for num_threads(4)
    for (int i = 0; i < 1000; ++i) {
        ++runs[i];
        if (std::this_thread::get_id() != caller)
            elsewhere = true;
    }
    EXPECT_EQ(runs, std::vector<int>(1000, 1));
    EXPECT_FALSE(elsewhere);
}

// The nested sections must finish inside the second outer one, so x and y come between b and c.
// The plain string needs no lock only because one thread runs them all.
TEST(SerialOpenMpTest, SectionsRunOnceEachInOrderAlsoWhenNested) {
    std::string trace;
#pragma omp parallel sections num_threads(4)
    {
#pragma omp section
        trace += "a";
#pragma omp section
        {
            trace += "b";
#pragma omp parallel sections num_threads(2)
            {
#pragma omp section
                trace += "x";
#pragma omp section
                trace += "y";
            }
        }
#pragma omp section
        trace += "c";
    }
    EXPECT_EQ(trace, "abxyc");
}

TEST(SerialOpenMpTest, ARegionSeesATeamOfOne) {
    // Neither start value can come from a running region, so a region that is skipped fails the
    // test as well.
    int threads = 0, number = -1;
#pragma omp parallel num_threads(3)
    {
        threads = omp_get_num_threads();
        number = omp_get_thread_num();
    }
    EXPECT_EQ(threads, 1);
    EXPECT_EQ(number, 0);
}
