// The converter's part of the size benchmark: a PDF into the TIFF and
// document-information file that Glyphon64 gets (pages in their native form;
// with "drawn", every page drawn at 300 dpi, as a configured program gets it).
// Usage: size_bench_render <in.pdf> <out.tif> <out.DAT> [drawn]
#include <cstdio>
#include <string>

#include "converter/PDFToTiff.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <in.pdf> <out.tif> <out.DAT>\n", argv[0]);
        return 2;
    }
    ConverterOptions options;
    options.nativePages = !(argc > 4 && std::string(argv[4]) == "drawn");
    try {
        TPDFToTiff converter(options);
        bool hasText = false;
        converter.PDFRenderFromFile(argv[1], hasText);
        converter.SaveTiff(argv[2]);
        converter.SaveDocInfo(argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
