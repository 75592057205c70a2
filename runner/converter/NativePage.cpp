#include "NativePage.h"

#include "BilevelImage.h"
#include "JpegHeader.h"
#include "SoleImagePage.h"

namespace {

enum fz_colorspace_type ColorspaceType(fz_context* ctx, const fz_image* image) {
    return image->colorspace ? fz_colorspace_type(ctx, image->colorspace) : FZ_COLORSPACE_NONE;
}

bool IsPlainBilevel(fz_context* ctx, const fz_image* image) {
    return image->bpc == 1 &&
           (image->imagemask || ColorspaceType(ctx, image) == FZ_COLORSPACE_GRAY);
}

// Decoded at full size, or nothing when MuPDF cannot decode it.
std::optional<MuPixmap> Decode(fz_context* ctx, fz_image* image) {
    try {
        return MuNew<MuPixmap>(ctx, [&] {
            return fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr);
        });
    } catch (const MuError&) {
        return std::nullopt;
    }
}

bool WholeImage(fz_context* ctx, fz_pixmap* p, const fz_image* image) {
    return fz_pixmap_alpha(ctx, p) == 0 && fz_pixmap_width(ctx, p) == image->w &&
           fz_pixmap_height(ctx, p) == image->h;
}

uint64_t CountDarkGray(const uint8_t* gray, int width, int height, ptrdiff_t stride) {
    uint64_t dark = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = gray + stride * y;
        for (int x = 0; x < width; ++x)
            dark += row[x] < 128 ? 1 : 0;
    }
    return dark;
}

// A JPEG stream that PDF and TIFF both carry as it is: 8-bit gray or
// colour samples, no Decode array, no colour transform of the PDF's own.
std::optional<StoredPage> KeepJpeg(fz_context* ctx, fz_image* image, Resolution resolution,
                                   const StripSink& sink) {
    const fz_compressed_buffer* coded = fz_compressed_image_buffer(ctx, image);
    if (!coded || !coded->buffer || coded->params.type != FZ_IMAGE_JPEG ||
        coded->params.u.jpeg.color_transform != -1 || image->bpc != 8 || image->use_decode)
        return std::nullopt;
    const enum fz_colorspace_type type = ColorspaceType(ctx, image);
    if (!(image->n == 1 && type == FZ_COLORSPACE_GRAY) &&
        !(image->n == 3 && type == FZ_COLORSPACE_RGB))
        return std::nullopt;
    const std::optional<JpegFrame> frame = ReadJpegFrame(coded->buffer->data, coded->buffer->len);
    if (!frame || frame->width != image->w || frame->height != image->h ||
        frame->layout.components != image->n)
        return std::nullopt;
    // Decoded once, for the count of dark pixels that decides blank pages,
    // and to make sure the stream is whole.
    std::optional<MuPixmap> decoded = Decode(ctx, image);
    if (!decoded)
        return std::nullopt;
    fz_pixmap* p = decoded->get();
    if (!WholeImage(ctx, p, image) || fz_pixmap_components(ctx, p) != image->n)
        return std::nullopt;
    const uint8_t* samples = fz_pixmap_samples(ctx, p);
    const ptrdiff_t stride = fz_pixmap_stride(ctx, p);
    const uint64_t dark = image->n == 1 ? CountDarkGray(samples, image->w, image->h, stride)
                                        : CountDarkRgb(samples, image->w, image->h, stride);
    return StoreJpeg(coded->buffer->data, coded->buffer->len, image->w, image->h, frame->layout,
                     dark, resolution, sink);
}

// JPEG and JPEG 2000 streams lose detail as they code (a JPEG 2000 stream
// may be lossless, but nothing in the PDF says so). MuPDF decodes a JPEG
// 2000 stream of a PDF as it loads it and keeps no coded data of it: an
// image without any is one.
bool CodedWithLoss(fz_context* ctx, fz_image* image) {
    const fz_compressed_buffer* coded = fz_compressed_image_buffer(ctx, image);
    return !coded || coded->params.type == FZ_IMAGE_JPEG || coded->params.type == FZ_IMAGE_JPX;
}

} // namespace

std::optional<StoredPage> KeepNativeImage(fz_context* ctx, fz_image* image, Resolution resolution,
                                          const StripSink& sink) {
    if (image->mask || image->use_colorkey)
        return std::nullopt;
    if (IsPlainBilevel(ctx, image))
        return TakeSoleImage(ctx, image, resolution, sink);
    if (image->imagemask)
        return std::nullopt;
    if (std::optional<StoredPage> jpeg = KeepJpeg(ctx, image, resolution, sink))
        return jpeg;
    std::optional<MuPixmap> decoded = Decode(ctx, image);
    if (!decoded || !WholeImage(ctx, decoded->get(), image))
        return std::nullopt;
    MuPixmap rgb;
    fz_pixmap* p = decoded->get();
    if (fz_pixmap_colorspace(ctx, p) != fz_device_rgb(ctx)) {
        rgb = MuNew<MuPixmap>(ctx, [&] {
            return fz_convert_pixmap(ctx, p, fz_device_rgb(ctx), nullptr, nullptr,
                                     fz_default_color_params, 0);
        });
        p = rgb.get();
    }
    if (fz_pixmap_components(ctx, p) != 3 || fz_pixmap_alpha(ctx, p) != 0)
        return std::nullopt;
    StoredPage page =
        EncodeRgb(fz_pixmap_samples(ctx, p), fz_pixmap_width(ctx, p), fz_pixmap_height(ctx, p),
                  fz_pixmap_stride(ctx, p), resolution, sink);
    page.origin = CodedWithLoss(ctx, image) ? PageOrigin::ImageCodedWithLoss : PageOrigin::Image;
    return page;
}
