// The TIFF and the document-information file are always new files of their
// owner alone: a file or link already at the name, whatever it leads to, is
// an error and stays exactly as it was. A file left unfinished is removed,
// but only while its name still stands for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "ConverterFixture.h"
#include "runner/converter/OutputFile.h"

namespace fs = std::filesystem;

namespace {

std::string TwoPagePdf() {
    PdfBuilder pdf;
    pdf.addPage(72, 72, "0 g 10 10 20 20 re f");
    pdf.addPage(36, 72, "0 g 10 10 5 5 re f");
    return pdf.finish();
}

struct Output {
    const char* name;
    void (*save)(TPDFToTiff& converter, const std::string& path);
};

const Output kTiff{"Tiff", [](TPDFToTiff& c, const std::string& path) { c.SaveTiff(path); }};
const Output kDocInfo{"DocInfo",
                      [](TPDFToTiff& c, const std::string& path) { c.SaveDocInfo(path); }};

void PrintTo(const Output& output, std::ostream* os) {
    *os << output.name;
}

// What is at the output's name before the converter writes there.
enum class Planted { File, LinkToAFileOutside, LinkToNowhere };
const char* const kPlanted[] = {"File", "LinkToAFileOutside", "LinkToNowhere"};

void PrintTo(Planted planted, std::ostream* os) {
    *os << kPlanted[static_cast<int>(planted)];
}

class ExistingName : public ::testing::TestWithParam<std::tuple<Output, Planted>>,
                     public ConverterFixture {};

TEST_P(ExistingName, IsRefusedAndLeftAsItWas) {
    const auto& [output, planted] = GetParam();
    const std::string victim = folder.write("elsewhere/victim", "not the converter's");
    const std::string absent = folder.path("elsewhere/absent");
    const std::string path = folder.path("out");
    switch (planted) {
    case Planted::File:
        folder.write("out", "older file");
        break;
    case Planted::LinkToAFileOutside:
        fs::create_symlink(victim, path);
        break;
    case Planted::LinkToNowhere:
        fs::create_symlink(absent, path);
        break;
    }
    const auto before = fs::symlink_status(path).type();

    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(TwoPagePdf()), hasText);
    try {
        output.save(converter, path);
        FAIL() << "no error";
    } catch (const ConverterError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create " + path + ": a file or link of that name exists already");
    }

    EXPECT_EQ(fs::symlink_status(path).type(), before);
    if (planted == Planted::File)
        EXPECT_EQ(folder.read("out"), "older file");
    else
        EXPECT_EQ(fs::read_symlink(path), planted == Planted::LinkToNowhere ? absent : victim);
    EXPECT_EQ(folder.read("elsewhere/victim"), "not the converter's");
    EXPECT_FALSE(fs::exists(absent));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Output, Planted>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" +
           kPlanted[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, ExistingName,
                         ::testing::Combine(::testing::Values(kTiff, kDocInfo),
                                            ::testing::Values(Planted::File,
                                                              Planted::LinkToAFileOutside,
                                                              Planted::LinkToNowhere)),
                         CaseName);

class NewOutput : public ::testing::TestWithParam<mode_t>, public ConverterFixture {};

// The cache folder is private, but the files must not rely on it: an
// administrator may copy them out, or point the cache elsewhere.
TEST_P(NewOutput, IsReadableByItsOwnerOnlyWhateverTheUmask) {
    TPDFToTiff converter(options());
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(TwoPagePdf()), hasText);
    const mode_t previous = ::umask(GetParam());
    converter.SaveTiff(folder.path("out.tif"));
    converter.SaveDocInfo(folder.path("out.DAT"));
    ::umask(previous);

    for (const char* name : {"out.tif", "out.DAT"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(ReadTiffPages(folder.path("out.tif")).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, NewOutput, ::testing::Values(022, 0, 077), [](const auto& umask) {
    char name[16];
    std::snprintf(name, sizeof name, "Umask%03o", umask.param);
    return std::string(name);
});

} // namespace

namespace {

// What happens to an output file between its creation and the end of its
// writer, and whether the name must still be there afterwards.
struct Ending {
    const char* name;
    void (*between)(OutputFile& file, const TempFolder& folder);
    bool nameRemains;
    const char* contents; // of whatever then carries the name
};

class OutputFileEnd : public ::testing::TestWithParam<Ending> {
  protected:
    TempFolder folder;
};

TEST_P(OutputFileEnd, RemovesOnlyItsOwnUnfinishedFile) {
    const Ending& e = GetParam();
    {
        OutputFile file(folder.path("out"));
        ASSERT_TRUE(platform::writeAll(file.descriptor().get(), "partial", 7));
        e.between(file, folder);
    }
    EXPECT_EQ(folder.exists("out"), e.nameRemains);
    if (e.nameRemains) {
        EXPECT_EQ(folder.read("out"), e.contents);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFileEnd,
    ::testing::Values(Ending{"Unfinished", [](OutputFile&, const TempFolder&) {}, false, ""},
                      Ending{"Kept", [](OutputFile& file, const TempFolder&) { file.keep(); }, true,
                             "partial"},
                      Ending{"NameTakenMeanwhile",
                             [](OutputFile&, const TempFolder& folder) {
                                 fs::rename(folder.path("out"), folder.path("moved"));
                                 folder.write("out", "someone else's");
                             },
                             true, "someone else's"},
                      // A link is never followed to the file it leads to, even to ours.
                      Ending{"LinkToItTookTheName",
                             [](OutputFile&, const TempFolder& folder) {
                                 fs::rename(folder.path("out"), folder.path("moved"));
                                 fs::create_symlink(folder.path("moved"), folder.path("out"));
                             },
                             true, "partial"}),
    [](const auto& ending) { return std::string(ending.param.name); });

} // namespace
