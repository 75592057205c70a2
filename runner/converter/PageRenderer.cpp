/*
 * Takes one page from its display list to coded strips in the page store. The list is replayed
 * several times: to count text, to probe what the page draws and, unless a sole image can be taken
 * directly, to draw it. The probe's depth decides between an RGB page and a bilevel one. As an
 * abandoned MuPDF call may return normally with partial work, the cookie is checked after each
 * replay.
 */
#include "PageRenderer.h"

#include <cmath>
#include <optional>
#include <string>

#include "BilevelImage.h"
#include "PageEncoder.h"
#include "PageProbe.h"
#include "PageStore.h"
#include "PdfDocument.h"
#include "SoleImagePage.h"
#include "TextMeasure.h"
#include "converter/ConverterError.h"

namespace {

struct Geometry {
    fz_matrix ctm; // points to pixels
    fz_irect bbox; // the page in pixels
    double resolution;
};

int Width(const fz_irect& r) {
    return r.x1 - r.x0;
}
int Height(const fz_irect& r) {
    return r.y1 - r.y0;
}

// Finds the scale and the pixel box, lowering the resolution until the page fits the limit. A page
// of 612 x 792 points at 300 becomes 2550 x 3300, about 8.4 million pixels, and fits at once. One
// of 7200 x 7200 points would need 900 million; it is brought down to a resolution of about 63 and
// some 39.9 million pixels.
Geometry PageGeometry(fz_rect bounds, const RenderSettings& settings, int pageNumber) {
    if (!std::isfinite(bounds.x0) || !std::isfinite(bounds.y0) || !std::isfinite(bounds.x1) ||
        !std::isfinite(bounds.y1))
        throw ConverterError("Page " + std::to_string(pageNumber) + " has no valid size");
    double resolution = settings.resolution;
    Geometry g{};
    // Rounding to whole pixels, and the minimum of one pixel a side, can leave the page just over
    // the limit after a correction, hence further attempts.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const float scale = static_cast<float>(resolution / 72.0);
        g.ctm = fz_scale(scale, scale);
        g.bbox = fz_round_rect(fz_transform_rect(bounds, g.ctm));
        // A side that rounds to nothing still gets one pixel, as the encoders need a page that is
        // not empty.
        if (Width(g.bbox) <= 0)
            g.bbox.x1 = g.bbox.x0 + 1;
        if (Height(g.bbox) <= 0)
            g.bbox.y1 = g.bbox.y0 + 1;
        const double pixels = double(Width(g.bbox)) * double(Height(g.bbox));
        if (pixels <= double(settings.maxPagePixels))
            break;
        // Pixels grow with the square of the resolution, hence the root; the factor 0.999 leaves
        // room for rounding up.
        resolution *= std::sqrt(double(settings.maxPagePixels) / pixels) * 0.999;
    }
    if (double(Width(g.bbox)) * double(Height(g.bbox)) > double(settings.maxPagePixels))
        throw ConverterError("Page " + std::to_string(pageNumber) + " is too large");
    // The resolution really used, which may be below the setting, goes with the page so that its
    // physical size stays right.
    g.resolution = resolution;
    return g;
}

void CheckAbort(const fz_cookie* cookie, int pageNumber) {
    if (cookie && cookie->abort)
        throw ConverterError("Page " + std::to_string(pageNumber) + " was abandoned");
}

// The pixmap has no alpha channel and starts out white, so places where nothing is drawn come out
// as paper. The device itself has the identity matrix; the scale is applied once, by the replay.
MuPixmap DrawPage(fz_context* ctx, fz_display_list* list, const Geometry& g, fz_colorspace* cs,
                  fz_cookie* cookie) {
    auto pixmap =
        MuNew<MuPixmap>(ctx, [&] { return fz_new_pixmap_with_bbox(ctx, cs, g.bbox, nullptr, 0); });
    MuCall(ctx, [&] { fz_clear_pixmap_with_value(ctx, pixmap.get(), 255); });
    auto device =
        MuNew<MuDevice>(ctx, [&] { return fz_new_draw_device(ctx, fz_identity, pixmap.get()); });
    RunDisplayList(ctx, list, device.get(), g.ctm, fz_rect_from_irect(g.bbox), cookie);
    return pixmap;
}

// Allows for float rounding of up to a hundredth of a pixel.
bool Near(float a, float b) {
    return std::fabs(a - b) < 0.01f;
}

// The image is drawn exactly onto the page's pixel grid, one sample a pixel,
// and is plain 1-bit gray or a mask (which the probe took only when painted
// black): then drawing it yields its own samples.
bool FillsPixelGrid(fz_context* ctx, const fz_image* image, const fz_matrix& m,
                    const fz_irect& bbox) {
    // A mask has no colour space of its own, so it is let in separately below.
    const bool plainGray = !image->imagemask && image->colorspace &&
                           fz_colorspace_type(ctx, image->colorspace) == FZ_COLORSPACE_GRAY;
    // A soft mask or a colour key would hide some samples. For a box of 2550 x 3300 at the origin
    // the matrix must be (2550, 0, 0, 3300, 0, 0); a mirrored or turned image fails and is drawn.
    return image->bpc == 1 && (plainGray || image->imagemask) && !image->mask &&
           !image->use_colorkey && image->w == Width(bbox) && image->h == Height(bbox) &&
           Near(m.b, 0) && Near(m.c, 0) && Near(m.a, float(Width(bbox))) &&
           Near(m.d, float(Height(bbox))) && Near(m.e, float(bbox.x0)) && Near(m.f, float(bbox.y0));
}

} // namespace

// Document and store are held by reference and must outlive the renderer.
PageRenderer::PageRenderer(PdfDocument& document, PageStore& store, RenderSettings settings)
    : document_(document), store_(store), settings_(settings) {}

RenderedPage PageRenderer::render(fz_context* ctx, int index, fz_cookie* cookie) const {
    // In a function of its own, so that the display list, probe and pixmap are released before the
    // store is emptied.
    RenderedPage page = renderPage(ctx, index, cookie);
    // MuPDF keeps what it loaded for a page (above all the coded images) in
    // its store until the store is full; emptied after every page, the
    // memory stays that of the pages in hand, whatever the page count.
    fz_empty_store(ctx);
    return page;
}

RenderedPage PageRenderer::renderPage(fz_context* ctx, int index, fz_cookie* cookie) const {
    const int pageNumber = index + 1;
    PageContent content = document_.loadPage(ctx, index, cookie);
    CheckAbort(cookie, pageNumber);
    fz_display_list* list = content.list.get();

    RenderedPage result;
    result.textUnits = CountTextUnits(ctx, list, cookie);
    CheckAbort(cookie, pageNumber);

    const Geometry g = PageGeometry(content.bounds, settings_, pageNumber);
    PageProbe probe = ProbePage(ctx, list, g.ctm, cookie);
    CheckAbort(cookie, pageNumber);

    // Runs on the render threads, which is why the store's spill must be thread-safe.
    const StripSink sink = [this](const uint8_t* data, size_t size) {
        return store_.spill(data, size);
    };
    // A depth of 0, a page without images, also goes this way, so pages of text and line art keep
    // their colours.
    if (probe.maxBitsPerPixel != 1) {
        MuPixmap pixmap = DrawPage(ctx, list, g, fz_device_rgb(ctx), cookie);
        CheckAbort(cookie, pageNumber);
        fz_pixmap* p = pixmap.get();
        result.page =
            EncodeRgb(fz_pixmap_samples(ctx, p), fz_pixmap_width(ctx, p), fz_pixmap_height(ctx, p),
                      fz_pixmap_stride(ctx, p), g.resolution, sink);
        return result;
    }

    fz_image* image = probe.soleImage.get();
    if (settings_.takeImagesAsTheyAre && image &&
        FillsPixelGrid(ctx, image, probe.imageCtm, g.bbox)) {
        // An empty result means the image was not taken, and the page is then drawn like the
        // others.
        if (std::optional<StoredPage> taken = TakeSoleImage(ctx, image, g.resolution, sink)) {
            result.page = std::move(*taken);
            return result;
        }
    }

    // Drawn in gray first and then reduced to 1 bit, so coloured text beside a 1-bit image also
    // ends up black or white.
    MuPixmap pixmap = DrawPage(ctx, list, g, fz_device_gray(ctx), cookie);
    CheckAbort(cookie, pageNumber);
    fz_pixmap* p = pixmap.get();
    BilevelImage bits = BilevelImage::FromGray(fz_pixmap_samples(ctx, p), fz_pixmap_width(ctx, p),
                                               fz_pixmap_height(ctx, p), fz_pixmap_stride(ctx, p));
    result.page = EncodeBilevel(bits, g.resolution, sink);
    return result;
}
