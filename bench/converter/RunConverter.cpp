// The converter's part of the benchmark: render a PDF and save it as a
// multi-page TIFF, as the runner does.
// Usage: converter_bench_run <in.pdf> <out.tif> [threads]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "converter/PDFToTiff.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <in.pdf> <out.tif> [threads]\n", argv[0]);
        return 2;
    }
    ConverterOptions options;
    if (argc > 3)
        options.threads = static_cast<unsigned>(std::atoi(argv[3]));
    const auto start = std::chrono::steady_clock::now();
    try {
        TPDFToTiff converter(options);
        bool hasText = false;
        converter.PDFRenderFromFile(argv[1], hasText);
        converter.SaveTiff(argv[2]);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu pages in %.2f s\n", converter.PageCount(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
