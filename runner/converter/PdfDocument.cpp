#include "PdfDocument.h"

#include <vector>

#include <mupdf/pdf.h>

#include "converter/ConverterError.h"

PdfDocument::PdfDocument(fz_context* ctx, const std::string& path) {
    pdf_document* pdf = nullptr;
    // Always the PDF handler: a file is read as a PDF whatever its name says.
    if (!MuTry(ctx, [&] { pdf = pdf_open_document(ctx, path.c_str()); }) || !pdf)
        throw ConverterError("PDF load Error");
    document_ = MuDocument(ctx, &pdf->super);

    int needsPassword = 0;
    if (!MuTry(ctx, [&] { needsPassword = fz_needs_password(ctx, document_.get()); }))
        throw ConverterError("PDF load Error");
    if (needsPassword)
        throw ConverterError("File is encrypted!");
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount(fz_context* ctx) {
    std::lock_guard guard(lock_);
    int count = 0;
    if (!MuTry(ctx, [&] { count = fz_count_pages(ctx, document_.get()); }) || count < 0)
        throw ConverterError("Import Error");
    return count;
}

std::optional<std::string> PdfDocument::info(fz_context* ctx, const std::string& key) {
    std::lock_guard guard(lock_);
    const std::string name = "info:" + key;
    std::vector<char> buffer(256);
    for (;;) {
        int needed = -1;
        MuCall(ctx, [&] {
            needed = fz_lookup_metadata(ctx, document_.get(), name.c_str(), buffer.data(),
                                        static_cast<int>(buffer.size()));
        });
        if (needed < 0)
            return std::nullopt;
        if (static_cast<size_t>(needed) <= buffer.size())
            return std::string(buffer.data());
        buffer.resize(static_cast<size_t>(needed));
    }
}

PageContent PdfDocument::loadPage(fz_context* ctx, int index, fz_cookie* cookie) {
    std::lock_guard guard(lock_);
    auto page = MuNew<MuPage>(ctx, [&] { return fz_load_page(ctx, document_.get(), index); });
    fz_rect bounds = fz_empty_rect;
    MuCall(ctx, [&] { bounds = fz_bound_page(ctx, page.get()); });
    auto list = MuNew<MuDisplayList>(ctx, [&] { return fz_new_display_list(ctx, bounds); });
    auto device = MuNew<MuDevice>(ctx, [&] { return fz_new_list_device(ctx, list.get()); });
    MuCall(ctx, [&] {
        fz_run_page(ctx, page.get(), device.get(), fz_identity, cookie);
        fz_close_device(ctx, device.get());
    });
    return PageContent{std::move(list), bounds};
}
