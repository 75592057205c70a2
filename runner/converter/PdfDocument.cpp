#include "PdfDocument.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include <mupdf/pdf.h>

#include "OutlineReader.h"
#include "converter/ConverterError.h"
#include "platform/FileDescriptor.h"
#include "platform/HandedFile.h"

namespace {

// The file as MuPDF reads it, through a stream of our own that notes every
// failed read: MuPDF's own file stream reports none of them to its caller.
// The callbacks run inside MuPDF's fz_try: no C++ object with a destructor
// may live in a frame that fz_throw leaves.
struct FileStream {
    platform::FileDescriptor fd;
    std::atomic<int>* readError;
    // The bytes last read and where they lie in the file: MuPDF seeks back
    // and forth over the cross-reference data, which a seek within them
    // serves without reading again.
    int64_t bufferStart = 0;
    int64_t bufferLength = 0;
    unsigned char buffer[65536];
};

// A whole buffer whatever MuPDF asks for: it asks for single bytes too.
int NextBytes(fz_context* ctx, fz_stream* stream, size_t) {
    auto* state = static_cast<FileStream*>(stream->state);
    const long n = platform::readSomeAt(state->fd.get(), state->buffer, sizeof state->buffer,
                                        static_cast<uint64_t>(stream->pos));
    if (n < 0) {
        const int error = errno;
        int none = 0;
        state->readError->compare_exchange_strong(none, error);
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", std::strerror(error));
    }
    state->bufferStart = stream->pos;
    state->bufferLength = n;
    stream->rp = state->buffer;
    stream->wp = state->buffer + n;
    stream->pos += n;
    if (n == 0)
        return EOF;
    return *stream->rp++;
}

// MuPDF hands SEEK_CUR over as SEEK_SET.
void SeekBytes(fz_context* ctx, fz_stream* stream, int64_t offset, int whence) {
    auto* state = static_cast<FileStream*>(stream->state);
    if (whence == SEEK_END) {
        const auto size = platform::fileSize(state->fd.get());
        if (!size) {
            const int error = errno;
            int none = 0;
            state->readError->compare_exchange_strong(none, error);
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", std::strerror(error));
        }
        offset += static_cast<int64_t>(*size);
    }
    offset = std::max<int64_t>(offset, 0);
    if (offset >= state->bufferStart && offset < state->bufferStart + state->bufferLength) {
        // pos is where the buffered bytes end, as MuPDF counts.
        stream->rp = state->buffer + (offset - state->bufferStart);
        stream->wp = state->buffer + state->bufferLength;
        stream->pos = state->bufferStart + state->bufferLength;
        return;
    }
    stream->pos = offset;
    stream->rp = state->buffer;
    stream->wp = state->buffer;
}

void DropBytes(fz_context*, void* state) {
    delete static_cast<FileStream*>(state);
}

} // namespace

PdfDocument::PdfDocument(fz_context* ctx, const std::string& path) {
    platform::FileDescriptor fd = platform::openForReading(path);
    // A file that cannot be opened now says nothing about its contents.
    if (!fd)
        throw ConverterError("PDF load Error", ConverterError::Cause::System);
    auto* state = new FileStream{std::move(fd), &readError_, 0, 0, {}};
    fz_stream* stream = nullptr;
    // fz_new_stream drops the state itself when it fails.
    if (!MuTry(ctx, [&] { stream = fz_new_stream(ctx, state, NextBytes, DropBytes); }))
        throw ConverterError("Out of memory", ConverterError::Cause::Memory);
    stream->seek = SeekBytes;
    pdf_document* pdf = nullptr;
    // Always the PDF handler: a file is read as a PDF whatever its name says.
    const bool opened = MuTry(ctx, [&] { pdf = pdf_open_document_with_stream(ctx, stream); });
    // The document holds the stream as long as it needs it.
    MuTry(ctx, [&] { fz_drop_stream(ctx, stream); });
    if (opened && pdf)
        document_ = MuDocument(ctx, &pdf->super);
    checkReads();
    if (!opened || !pdf)
        throw ConverterError("PDF load Error");

    int needsPassword = 0;
    const bool asked = MuTry(ctx, [&] { needsPassword = fz_needs_password(ctx, document_.get()); });
    checkReads();
    if (!asked)
        throw ConverterError("PDF load Error");
    if (needsPassword)
        throw ConverterError("File is encrypted!");
    checkPageTree(ctx);
    checkRenderable(ctx);
}

namespace {

// Real page trees are a few levels deep. MuPDF follows one as deep as it
// goes and gives up on a very deep one with the words for a cycle.
constexpr std::size_t MaxPageTreeDepth = 100;
// A tree that uses the same nodes again and again can have many more paths
// than objects: the look stops there and leaves the rest to the rendering.
constexpr long MaxPageTreeSteps = 200000;

struct TreeNode {
    pdf_obj* node;
    int kids;     // entries of its Kids array
    int next = 0; // the kid to look at next
    int number;   // its object number, 0 for a direct object
};

} // namespace

void PdfDocument::checkPageTree(fz_context* ctx) {
    pdf_document* pdf = pdf_specifics(ctx, document_.get());
    pdf_obj* root = nullptr;
    int rootKids = 0, rootNumber = 0;
    if (!pdf || !MuTry(ctx, [&] {
            root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
            rootKids = pdf_array_len(ctx, pdf_dict_get(ctx, root, PDF_NAME(Kids)));
            rootNumber = pdf_to_num(ctx, root);
        }))
        return; // the page count says what is wrong
    std::vector<TreeNode> path{{root, rootKids, 0, rootNumber}};
    std::set<int> onPath{rootNumber};
    for (long steps = 0; !path.empty() && steps < MaxPageTreeSteps; ++steps) {
        TreeNode& parent = path.back();
        if (parent.next >= parent.kids) {
            onPath.erase(parent.number);
            path.pop_back();
            continue;
        }
        pdf_obj* kid = nullptr;
        bool inner = false;
        int kids = 0, number = 0;
        const bool read = MuTry(ctx, [&] {
            kid = pdf_array_get(ctx, pdf_dict_get(ctx, parent.node, PDF_NAME(Kids)), parent.next);
            pdf_obj* grandKids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            inner = pdf_is_array(ctx, grandKids);
            kids = pdf_array_len(ctx, grandKids);
            number = pdf_to_num(ctx, kid);
        });
        checkReads();
        ++parent.next;
        if (!read || !inner)
            continue; // a page, or what the rendering of that page will report
        if (number != 0 && onPath.contains(number))
            throw ConverterError("cycle in page tree");
        if (path.size() >= MaxPageTreeDepth)
            throw ConverterError("page tree too deep");
        path.push_back({kid, kids, 0, number});
        onPath.insert(number);
    }
}

namespace {

// The pages looked at for content of their own: an XFA shell has one or a
// few; a static form shows content on its first page.
constexpr int MaxPagesLookedAt = 100;
// Content read before a stream counts as drawing: nobody pads a page's
// content with a megabyte of blanks.
constexpr std::size_t MaxBlankContentBytes = std::size_t(1) << 20;

bool IsPdfWhiteSpace(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Whether the content stream holds anything but white space. One that
// cannot be read counts as drawing: its rendering reports what is wrong.
bool StreamDraws(fz_context* ctx, pdf_obj* contents) {
    fz_stream* stream = nullptr;
    bool draws = false;
    bool failed = false;
    unsigned char buffer[4096];
    fz_var(stream);
    fz_var(draws);
    fz_try(ctx) {
        stream = pdf_open_stream(ctx, contents);
        std::size_t total = 0;
        for (;;) {
            const std::size_t n = fz_read(ctx, stream, buffer, sizeof buffer);
            if (n == 0)
                break;
            for (std::size_t i = 0; i < n && !draws; ++i)
                draws = !IsPdfWhiteSpace(buffer[i]);
            total += n;
            if (draws || total > MaxBlankContentBytes) {
                draws = true;
                break;
            }
        }
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = true;
    }
    return draws || failed;
}

// Whether page `index` draws anything of its own: content that is more than
// white space, or annotations (form fields show through theirs).
bool PageDraws(fz_context* ctx, pdf_document* pdf, int index) {
    pdf_obj* page = nullptr;
    pdf_obj* contents = nullptr;
    int annotations = 0, parts = 0;
    bool single = false;
    if (!MuTry(ctx, [&] {
            page = pdf_lookup_page_obj(ctx, pdf, index);
            annotations = pdf_array_len(ctx, pdf_dict_get(ctx, page, PDF_NAME(Annots)));
            contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
            single = pdf_is_stream(ctx, contents);
            parts = pdf_array_len(ctx, contents);
        }))
        return true; // the rendering of the page reports what is wrong
    if (annotations > 0)
        return true;
    if (single)
        return StreamDraws(ctx, contents);
    for (int i = 0; i < parts; ++i) {
        pdf_obj* part = nullptr;
        if (!MuTry(ctx, [&] { part = pdf_array_get(ctx, contents, i); }) || StreamDraws(ctx, part))
            return true;
    }
    return false;
}

} // namespace

void PdfDocument::checkRenderable(fz_context* ctx) {
    pdf_document* pdf = pdf_specifics(ctx, document_.get());
    bool needsRendering = false, xfa = false;
    int pages = 0;
    const bool read =
        pdf && MuTry(ctx, [&] {
            pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm");
            needsRendering = pdf_to_bool(ctx, pdf_dict_gets(ctx, form, "NeedsRendering"));
            xfa = pdf_dict_get(ctx, form, PDF_NAME(XFA)) != nullptr;
            if (xfa && !needsRendering)
                pages = pdf_count_pages(ctx, pdf);
        });
    checkReads();
    if (!read)
        return; // the page count says what is wrong
    if (needsRendering)
        throw ConverterError("Dynamic XFA form, cannot be rendered");
    if (!xfa)
        return;
    bool draws = pages == 0; // the page count says what is wrong
    for (int index = 0; index < std::min(pages, MaxPagesLookedAt) && !draws; ++index)
        draws = PageDraws(ctx, pdf, index);
    checkReads();
    if (!draws)
        throw ConverterError("Dynamic XFA form, cannot be rendered");
}

void PdfDocument::checkReads() const {
    if (const int error = readError())
        throw ConverterError("PDF read Error: " + std::string(std::strerror(error)),
                             ConverterError::Cause::System);
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::pageCount(fz_context* ctx) {
    std::lock_guard guard(lock_);
    int count = 0;
    const bool counted = MuTry(ctx, [&] { count = fz_count_pages(ctx, document_.get()); });
    checkReads();
    if (!counted || count < 0)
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

std::vector<OutlineEntry> PdfDocument::outline(fz_context* ctx, int pageCount) {
    std::lock_guard guard(lock_);
    pdf_document* pdf = pdf_specifics(ctx, document_.get());
    std::vector<OutlineEntry> entries;
    if (pdf)
        entries = ReadOutlineTree(ctx, pdf, pageCount);
    checkReads();
    return entries;
}
