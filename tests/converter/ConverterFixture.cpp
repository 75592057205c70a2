/*
 * Takes PDF bytes to TIFF pages by way of real files: `convert` writes the PDF into the fixture's
 * folder, has the converter render it, drop blank pages and save, then reads the saved file back.
 * The short form of `convert` and `native` both build on `options`, so their spill data lands in
 * the same "cache" subfolder.
 */
#include "ConverterFixture.h"

#include <filesystem>

ConverterOptions ConverterFixture::options(unsigned threads) const {
    ConverterOptions o;
    o.threads = threads;
    o.spillFolder = folder.mkdir("cache");
    return o;
}

ConverterOptions ConverterFixture::native() const {
    ConverterOptions o = options();
    o.nativePages = true;
    return o;
}

std::string ConverterFixture::writePdf(const std::string& pdf, const std::string& name) const {
    return folder.write(name, pdf);
}

Converted ConverterFixture::convert(const std::string& pdf, unsigned threads) const {
    return convert(pdf, options(threads));
}

Converted ConverterFixture::convert(const std::string& pdf, const ConverterOptions& options,
                                    double tolerance) const {
    Converted result;
    TPDFToTiff converter(options);
    converter.PDFRenderFromFile(writePdf(pdf), result.hasText);
    converter.RemoveBlankPages(tolerance);
    const std::string tiff = folder.path("out.tif");
    // A test may convert twice in one folder; without this, an old out.tif would pass for the
    // result when SaveTiff writes nothing.
    std::filesystem::remove(tiff);
    converter.SaveTiff(tiff);
    if (std::filesystem::exists(tiff))
        result.pages = ReadTiffPages(tiff);
    return result;
}

std::string TextContent(int count) {
    std::string content = "BT /F1 1 Tf 2 70 Td 1.5 TL\n";
    // A count of 120 gives lines of 50, 50 and 20; zero or less gives a text object that draws
    // nothing.
    while (count > 0) {
        const int line = std::min(count, 50);
        content += "(" + std::string(static_cast<size_t>(line), 'A') + ") Tj T*\n";
        count -= line;
    }
    return content + "ET";
}
