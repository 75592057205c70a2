// The cache volume keeps its reserve: a document whose spill file or TIFF
// would leave less free stops with a message naming the folder, and leaves
// no file and no used space behind. Runs on a small tmpfs, so it needs root.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "ConverterFixture.h"
#include "SmallDisk.h"
#include "platform/VolumeSpace.h"

namespace {

// Pages that all draw one shared image of gray noise: a small PDF whose
// pages code to about a hundred KiB each at 300 dpi.
std::string SharedImagePdf(int pages) {
    std::string samples(100 * 100, '\0');
    uint32_t state = 12345;
    for (char& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<char>(state >> 24);
    }
    PdfBuilder pdf;
    const int image = pdf.addStream(PdfBuilder::imageDict(100, 100, 8, "/DeviceGray"), samples);
    const std::string resources = "<< /XObject << /Im0 " + PdfBuilder::ref(image) + " >> >>";
    for (int i = 0; i < pages; ++i)
        pdf.addPage(72, 72, "q 72 0 0 72 0 0 cm /Im0 Do Q", resources);
    return pdf.finish();
}

uint64_t Available(const std::string& folder) {
    const auto space = platform::volumeSpace(folder);
    return space ? space->available : 0;
}

class Room : public ::testing::Test, public ConverterFixture {
  protected:
    void SetUp() override {
        if (!disk.mounted())
            GTEST_SKIP() << "mounting a tmpfs needs root";
        empty = Available(small);
    }

    void expectNoRoom(const ConverterError& e) const {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Not enough room in " + small + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(" MiB free, "), std::string::npos) << message;
        EXPECT_NE(message.find(" MiB must stay free"), std::string::npos) << message;
    }

    const std::string small = folder.mkdir("small");
    SmallDisk disk{small, 1024};
    uint64_t empty = 0;
};

TEST_F(Room, SpillFileThatWouldFillTheVolumeStopsTheDocument) {
    ConverterOptions o = options();
    o.spillFolder = small;
    {
        TPDFToTiff converter(o);
        bool hasText = true;
        try {
            converter.PDFRenderFromFile(writePdf(SharedImagePdf(120)), hasText);
            FAIL() << "no error";
        } catch (const ConverterError& e) {
            expectNoRoom(e);
        }
        EXPECT_LT(converter.PageCount(), 120u);
        EXPECT_GE(Available(small), empty / 20 - 4096) << "the reserve was kept";
    }
    EXPECT_TRUE(std::filesystem::is_empty(small));
    EXPECT_EQ(Available(small), empty) << "the nameless spill file is gone";
}

TEST_F(Room, TiffThatWouldFillTheVolumeIsNotBegun) {
    TPDFToTiff converter(options()); // spill file outside the small volume
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(SharedImagePdf(15)), hasText);
    ASSERT_EQ(converter.PageCount(), 15u);
    try {
        converter.SaveTiff(small + "/out.tif");
        FAIL() << "no error";
    } catch (const ConverterError& e) {
        expectNoRoom(e);
    }
    EXPECT_TRUE(std::filesystem::is_empty(small));
    EXPECT_EQ(Available(small), empty);
}

TEST_F(Room, SmallDocumentFitsBesideTheReserve) {
    ConverterOptions o = options();
    o.spillFolder = small;
    TPDFToTiff converter(o);
    bool hasText = true;
    converter.PDFRenderFromFile(writePdf(SharedImagePdf(2)), hasText);
    converter.SaveTiff(small + "/out.tif");
    converter.SaveDocInfo(small + "/out.DAT");
    EXPECT_EQ(ReadTiffPages(small + "/out.tif").size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(small + "/out.DAT"));
}

} // namespace
