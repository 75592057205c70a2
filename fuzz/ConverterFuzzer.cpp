// Runs arbitrary bytes through the whole converter, as the runner does:
// render, remove blank pages, save the TIFF and the information file. Any
// outcome but a crash, a sanitizer report or a hang is fine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>
#include <unistd.h>

#include "converter/PDFToTiff.h"

namespace {

struct Scratch {
    std::string folder;
    Scratch() {
        char name[] = "/tmp/scandor-fuzz-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        folder = name;
    }
    ~Scratch() { rmdir(folder.c_str()); }
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    const std::string pdf = scratch.folder + "/in.pdf";
    const std::string tiff = scratch.folder + "/out.tif";
    const std::string info = scratch.folder + "/out.DAT";
    const std::string outline = info + ".outline";
    WriteFile(pdf, data, size);

    ConverterOptions options;
    options.threads = 1 + size % 2; // both the serial and the threaded path
    options.pageTimeLimit = std::chrono::seconds(3);
    // A quarter of the resolution: the same paths, a sixteenth of the pixels.
    options.resolution = 75;
    options.spillFolder = scratch.folder;
    {
        TPDFToTiff converter(options);
        bool hasText = false;
        try {
            converter.PDFRenderFromFile(pdf, hasText);
        } catch (const ConverterError&) {
        }
        converter.RemoveBlankPages(0.001);
        try {
            converter.SaveTiff(tiff);
        } catch (const ConverterError&) {
        }
        converter.SaveDocInfo(info);
        try {
            converter.SaveOutline(outline);
        } catch (const ConverterError&) {
        }
    }
    std::remove(pdf.c_str());
    std::remove(tiff.c_str());
    std::remove(info.c_str());
    std::remove(outline.c_str());
    return 0;
}
