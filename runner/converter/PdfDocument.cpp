#include "PdfDocument.h"

#include <vector>

#include <mupdf/pdf.h>

#include "ConverterError.h"

PdfDocument::PdfDocument(fz_context* ctx, const std::string& path) {
    pdf_document* pdf = nullptr;
    bool failed = false;
    fz_var(pdf);
    // Always the PDF handler: a file is read as a PDF whatever its name says.
    fz_try(ctx) {
        pdf = pdf_open_document(ctx, path.c_str());
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed || !pdf)
        throw ConverterError("PDF load Error");
    document_ = MuDocument(ctx, &pdf->super);

    int needsPassword = 0;
    fz_var(needsPassword);
    fz_try(ctx) {
        needsPassword = fz_needs_password(ctx, document_.get());
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed)
        throw ConverterError("PDF load Error");
    if (needsPassword)
        throw ConverterError("File is encrypted!");
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount(fz_context* ctx) {
    std::lock_guard guard(lock_);
    int count = 0;
    bool failed = false;
    fz_var(count);
    fz_try(ctx) {
        count = fz_count_pages(ctx, document_.get());
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed || count < 0)
        throw ConverterError("Import Error");
    return count;
}

std::optional<std::string> PdfDocument::info(fz_context* ctx, const std::string& key) {
    std::lock_guard guard(lock_);
    const std::string name = "info:" + key;
    std::vector<char> buffer(256);
    for (;;) {
        int needed = -1;
        bool failed = false;
        fz_var(needed);
        fz_try(ctx) {
            needed = fz_lookup_metadata(ctx, document_.get(), name.c_str(), buffer.data(),
                                        static_cast<int>(buffer.size()));
        }
        fz_catch(ctx) {
            failed = true;
        }
        if (failed)
            ThrowCaught(ctx);
        if (needed < 0)
            return std::nullopt;
        if (static_cast<size_t>(needed) <= buffer.size())
            return std::string(buffer.data());
        buffer.resize(static_cast<size_t>(needed));
    }
}

PageContent PdfDocument::loadPage(fz_context* ctx, int index, fz_cookie* cookie) {
    std::lock_guard guard(lock_);
    fz_document* doc = document_.get();
    fz_page* page = nullptr;
    fz_device* device = nullptr;
    fz_display_list* list = nullptr;
    fz_rect bounds = fz_empty_rect;
    bool failed = false;
    fz_var(page);
    fz_var(device);
    fz_var(list);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, index);
        bounds = fz_bound_page(ctx, page);
        list = fz_new_display_list(ctx, bounds);
        device = fz_new_list_device(ctx, list);
        fz_run_page(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        fz_drop_display_list(ctx, list);
        failed = true;
    }
    if (failed)
        ThrowCaught(ctx);
    return PageContent{MuDisplayList(ctx, list), bounds};
}
