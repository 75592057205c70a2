/*
 * Wraps two MuPDF writing operations as plain functions on strings and byte vectors. Each call
 * makes a context of its own, so no state is shared between calls. MuPDF's errors are caught
 * inside its own macros, noted in a flag, and thrown as std::runtime_error only after the MuPDF
 * block has ended.
 */
#include "MuPdfTools.h"

#include <cstring>
#include <stdexcept>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace {

// Declared first in each function, so the context outlives the buffers used with it and is dropped
// on a throw too.
struct Context {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ~Context() { fz_drop_context(ctx); }
};

} // namespace

std::string EncryptPdf(const std::string& pdf, const std::string& password) {
    Context c;
    fz_context* ctx = c.ctx;
    fz_buffer* in = nullptr;
    fz_buffer* out = nullptr;
    fz_stream* stream = nullptr;
    fz_output* output = nullptr;
    pdf_document* doc = nullptr;
    std::string result;
    bool failed = false;
    // fz_try rests on setjmp: without fz_var, pointers assigned inside the block could have lost
    // their values when the cleanup reads them after an error.
    fz_var(in);
    fz_var(out);
    fz_var(stream);
    fz_var(output);
    fz_var(doc);
    fz_try(ctx) {
        in = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(pdf.data()),
                                            pdf.size());
        stream = fz_open_buffer(ctx, in);
        doc = pdf_open_document_with_stream(ctx, stream);
        pdf_write_options options = pdf_default_write_options;
        options.do_encrypt = PDF_ENCRYPT_AES_128;
        // At most size - 1 bytes are copied, so a longer password is cut.
        std::strncpy(options.upwd_utf8, password.c_str(), sizeof options.upwd_utf8 - 1);
        std::strncpy(options.opwd_utf8, "owner", sizeof options.opwd_utf8 - 1);
        options.permissions = -1;
        out = fz_new_buffer(ctx, pdf.size() * 2);
        output = fz_new_output_with_buffer(ctx, out);
        pdf_write_document(ctx, doc, output, &options);
        fz_close_output(ctx, output);
    }
    // Runs after success and failure alike; pointers still null are ignored by the drop calls.
    // `out` is not dropped here because the result is read from it below.
    fz_always(ctx) {
        fz_drop_output(ctx, output);
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, in);
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (!failed)
        result.assign(reinterpret_cast<const char*>(out->data), out->len);
    fz_drop_buffer(ctx, out);
    if (failed)
        throw std::runtime_error("cannot encrypt the test PDF");
    return result;
}

std::string CompressG4(const std::vector<uint8_t>& packedBlack, int width, int height) {
    Context c;
    fz_context* ctx = c.ctx;
    // MuPDF's coder takes gray samples: 1 = white.
    std::vector<uint8_t> samples(packedBlack.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(~packedBlack[i]);
    fz_buffer* coded = nullptr;
    bool failed = false;
    fz_var(coded);
    fz_try(ctx) {
        coded = fz_compress_ccitt_fax_g4(ctx, samples.data(), width, height);
    }
    fz_catch(ctx) {
        failed = true;
    }
    // On failure `coded` is still null, so there is nothing to drop before the throw.
    if (failed)
        throw std::runtime_error("cannot code Group 4");
    std::string result(reinterpret_cast<const char*>(coded->data), coded->len);
    fz_drop_buffer(ctx, coded);
    return result;
}
