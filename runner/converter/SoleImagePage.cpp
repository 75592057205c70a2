#include "SoleImagePage.h"

#include <vector>

#include "BilevelDecoder.h"
#include "BilevelImage.h"
#include "FaxDecoder.h"
#include "FaxEncoder.h"

namespace {

struct FaxImage {
    const fz_compressed_buffer* coded;
    bool blackRunsShowWhite;
};

// A CCITT fax stream of the image's size, and whether its black runs show
// black on the page or, with /BlackIs1 true or a Decode array [1 0] (not
// both), white. A black-painted mask reads the same way: its samples of 0
// paint black, as a gray image's show black.
std::optional<FaxImage> FindFax(fz_context* ctx, fz_image* image) {
    const fz_compressed_buffer* coded = fz_compressed_image_buffer(ctx, image);
    if (!coded || !coded->buffer || coded->params.type != FZ_IMAGE_FAX)
        return std::nullopt;
    const auto& fax = coded->params.u.fax;
    if (fax.columns != image->w || (fax.rows != 0 && fax.rows != image->h) ||
        fax.encoded_byte_align)
        return std::nullopt;
    bool inverted = false;
    if (image->use_decode) {
        if (image->decode[0] == 1 && image->decode[1] == 0)
            inverted = true;
        else if (!(image->decode[0] == 0 && image->decode[1] == 1))
            return std::nullopt;
    }
    // A black run yields sample 0 unless BlackIs1; the Decode array may turn
    // the sample around.
    return FaxImage{coded, (fax.black_is_1 != 0) != inverted};
}

// A Group 3 stream read as colour changes and coded again as Group 4,
// keeping its colours; nothing when our strict reader refuses it.
std::optional<StoredPage> RecodeGroupThree(const FaxImage& fax, int width, int height,
                                           Resolution resolution, const StripSink& sink) {
    const auto& params = fax.coded->params.u.fax;
    const FaxCoding coding{params.k, params.end_of_line != 0, params.end_of_block != 0};
    std::vector<uint8_t> coded;
    coded.reserve(fax.coded->buffer->len);
    FaxRowEncoder encoder(width, FaxCoding{}, coded);
    const bool read =
        DecodeFaxRows(fax.coded->buffer->data, fax.coded->buffer->len, width, height, coding,
                      [&](std::vector<int>& changes) { encoder.addRow(changes); });
    if (!read)
        return std::nullopt;
    const uint64_t blackRuns = encoder.finish();
    return StoreG4(coded.data(), coded.size(), width, height, blackRuns, fax.blackRunsShowWhite,
                   resolution, sink);
}

MuPixmap DecodeImage(fz_context* ctx, fz_image* image) {
    return MuNew<MuPixmap>(ctx, [&] {
        return fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
    });
}

} // namespace

std::optional<StoredPage> TakeSoleImage(fz_context* ctx, fz_image* image, Resolution resolution,
                                        const StripSink& sink) {
    if (const std::optional<FaxImage> fax = FindFax(ctx, image)) {
        const auto& params = fax->coded->params.u.fax;
        const uint8_t* data = fax->coded->buffer->data;
        const size_t size = fax->coded->buffer->len;
        if (params.k < 0 && !params.end_of_line) {
            if (auto blackRuns = CheckG4(data, size, image->w, image->h))
                return StoreG4(data, size, image->w, image->h, *blackRuns, fax->blackRunsShowWhite,
                               resolution, sink);
        } else if (params.k >= 0) {
            if (auto page = RecodeGroupThree(*fax, image->w, image->h, resolution, sink))
                return page;
        }
    }
    if (std::optional<BilevelImage> bits = DecodeBilevel(ctx, image))
        return EncodeBilevel(*bits, resolution, sink);
    if (image->imagemask)
        return std::nullopt;
    MuPixmap decoded = DecodeImage(ctx, image);
    fz_pixmap* p = decoded.get();
    if (fz_pixmap_components(ctx, p) != 1 || fz_pixmap_alpha(ctx, p) != 0 ||
        fz_pixmap_width(ctx, p) != image->w || fz_pixmap_height(ctx, p) != image->h)
        return std::nullopt;
    return EncodeBilevel(BilevelImage::FromGray(fz_pixmap_samples(ctx, p), image->w, image->h,
                                                fz_pixmap_stride(ctx, p)),
                         resolution, sink);
}
