#include "TiffWriter.h"

#include <vector>

#include "OutputFile.h"
#include "PageEncoder.h"
#include "PageStore.h"
#include "Tiff.h"
#include "VolumeRoom.h"
#include "platform/FileSystem.h"
#include "shared/PageOrigin.h"

namespace {

// Room for the directories and the header beside the strips.
constexpr uint64_t kClassicTiffLimit = (uint64_t(1) << 32) - (uint64_t(64) << 20);

// A generous bound of what a page's directory adds to its strips: the tags
// and their values, and an offset and a size for every strip (BigTIFF's).
uint64_t DirectoryBytes(const StoredPage& page) {
    return 1024 + 16 * uint64_t(page.strips.size());
}

uint64_t PageBytes(const StoredPage& page) {
    uint64_t bytes = DirectoryBytes(page);
    for (const StripRef& strip : page.strips)
        bytes += strip.size;
    return bytes;
}

void WritePage(Tiff& tiff, const PageStore& store, size_t index, std::vector<uint8_t>& buffer) {
    const StoredPage& page = store.page(index);
    tiff.set(TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    SetStripLayout(tiff, page);
    tiff.set(TIFFTAG_XRESOLUTION, page.resolution.x);
    tiff.set(TIFFTAG_YRESOLUTION, page.resolution.y);
    tiff.set(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (const char* mark = PageOriginDescription(page.origin))
        tiff.set(TIFFTAG_IMAGEDESCRIPTION, mark);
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
    uint64_t total = 16; // the header
    for (size_t index = 0; index < store.count(); ++index)
        total += PageBytes(store.page(index));
    const char* mode = store.codedBytes() > kClassicTiffLimit ? "w8" : "w";

    // Asked before the file exists, so that a file that cannot fit is not
    // begun; asked again while it grows, since others write there too.
    VolumeRoom room(platform::folderOf(path));
    room.require(total);
    OutputFile file(path);
    Tiff tiff = Tiff::OpenDescriptor(file.descriptor(), path, mode);
    std::vector<uint8_t> buffer;
    for (size_t index = 0; index < store.count(); ++index) {
        room.claim(PageBytes(store.page(index)));
        WritePage(tiff, store, index, buffer);
    }
    tiff.close();
    file.keep();
}
