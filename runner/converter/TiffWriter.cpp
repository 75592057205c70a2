#include "TiffWriter.h"

#include <vector>

#include "OutputFile.h"
#include "PageEncoder.h"
#include "PageStore.h"
#include "Tiff.h"

namespace {

// Room for the directories and the header beside the strips.
constexpr uint64_t kClassicTiffLimit = (uint64_t(1) << 32) - (uint64_t(64) << 20);

void WritePage(Tiff& tiff, const PageStore& store, size_t index, std::vector<uint8_t>& buffer) {
    const StoredPage& page = store.page(index);
    tiff.set(TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    SetStripLayout(tiff, page);
    tiff.set(TIFFTAG_XRESOLUTION, page.resolution);
    tiff.set(TIFFTAG_YRESOLUTION, page.resolution);
    tiff.set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    tiff.set(TIFFTAG_PAGENUMBER, static_cast<uint16_t>(std::min<size_t>(index, 0xFFFF)),
             static_cast<uint16_t>(std::min<size_t>(store.count(), 0xFFFF)));
    for (size_t strip = 0; strip < page.strips.size(); ++strip) {
        store.read(page.strips[strip], buffer);
        if (TIFFWriteRawStrip(tiff.get(), static_cast<uint32_t>(strip), buffer.data(),
                              static_cast<tmsize_t>(buffer.size())) < 0)
            tiff.fail("cannot write page " + std::to_string(index + 1));
    }
    if (!TIFFWriteDirectory(tiff.get()))
        tiff.fail("cannot write page " + std::to_string(index + 1));
}

} // namespace

void WriteMultiPageTiff(const PageStore& store, const std::string& path) {
    const char* mode = store.codedBytes() > kClassicTiffLimit ? "w8" : "w";
    OutputFile file(path);
    Tiff tiff = Tiff::OpenDescriptor(file.descriptor(), path, mode);
    std::vector<uint8_t> buffer;
    for (size_t index = 0; index < store.count(); ++index)
        WritePage(tiff, store, index, buffer);
    tiff.close();
    file.keep();
}
