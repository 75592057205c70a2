#include "BilevelDecoder.h"

#include <cstring>

#include "Jbig2GenericDecoder.h"

namespace {

using MuStream = MuOwner<fz_stream, fz_drop_stream>;

// Whether a sample of 1 shows black: for a gray image 0 is black, for a
// mask 0 paints (black); a Decode array [1 0] turns both around.
std::optional<bool> OneIsBlack(const fz_image* image) {
    if (!image->use_decode)
        return false;
    if (image->decode[0] == 1 && image->decode[1] == 0)
        return true;
    if (image->decode[0] == 0 && image->decode[1] == 1)
        return false;
    return std::nullopt;
}

} // namespace

std::optional<BilevelImage> DecodeBilevel(fz_context* ctx, fz_image* image) {
    const std::optional<bool> oneIsBlack = OneIsBlack(image);
    fz_compressed_buffer* coded = fz_compressed_image_buffer(ctx, image);
    if (!oneIsBlack || !coded || !coded->buffer || image->bpc != 1 || image->n != 1)
        return std::nullopt;
    const auto& params = coded->params;
    if (params.type == FZ_IMAGE_JBIG2 && params.u.jbig2.embedded && !params.u.jbig2.globals) {
        if (std::optional<BilevelImage> page =
                DecodeJbig2Generic(coded->buffer->data, coded->buffer->len, image->w, image->h)) {
            // JBIG2's 1 is black, which MuPDF hands on as a sample of 0.
            if (*oneIsBlack)
                page->invert();
            return page;
        }
    }
    BilevelImage bits(image->w, image->h);
    size_t got = 0;
    try {
        int l2factor = 0; // no subsampling
        auto stream = MuNew<MuStream>(
            ctx, [&] { return fz_open_image_decomp_stream_from_buffer(ctx, coded, &l2factor); });
        MuCall(ctx, [&] { got = fz_read(ctx, stream.get(), bits.data(), bits.size()); });
    } catch (const MuError&) {
        // Drawing shows what MuPDF makes of such data.
        return std::nullopt;
    }
    // MuPDF pads a short image with zero samples.
    if (got < bits.size())
        std::memset(bits.data() + got, 0, bits.size() - got);
    if (!*oneIsBlack)
        bits.invert();
    return bits;
}
