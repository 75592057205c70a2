#include "PageRenderer.h"

#include <cmath>
#include <optional>
#include <string>

#include "BilevelImage.h"
#include "NativePage.h"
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
    Resolution resolution;
    bool capped = false; // the pixel limit lowered the resolution
    // The page's size in inches; set for exact geometry only.
    double widthInches = 0;
    double heightInches = 0;
};

int Width(const fz_irect& r) {
    return r.x1 - r.x0;
}
int Height(const fz_irect& r) {
    return r.y1 - r.y0;
}

void CheckBounds(fz_rect bounds, int pageNumber) {
    if (!std::isfinite(bounds.x0) || !std::isfinite(bounds.y0) || !std::isfinite(bounds.x1) ||
        !std::isfinite(bounds.y1))
        throw ConverterError("Page " + std::to_string(pageNumber) + " has no valid size");
}

[[noreturn]] void TooLarge(int pageNumber) {
    throw ConverterError("Page " + std::to_string(pageNumber) + " is too large");
}

// The page on the grid of the render resolution, its pixels a little more
// than the page where it does not fill whole pixels.
Geometry PageGeometry(fz_rect bounds, const RenderSettings& settings, int pageNumber) {
    CheckBounds(bounds, pageNumber);
    double resolution = settings.resolution;
    Geometry g{};
    for (int attempt = 0; attempt < 4; ++attempt) {
        const float scale = static_cast<float>(resolution / 72.0);
        g.ctm = fz_scale(scale, scale);
        g.bbox = fz_round_rect(fz_transform_rect(bounds, g.ctm));
        if (Width(g.bbox) <= 0)
            g.bbox.x1 = g.bbox.x0 + 1;
        if (Height(g.bbox) <= 0)
            g.bbox.y1 = g.bbox.y0 + 1;
        const double pixels = double(Width(g.bbox)) * double(Height(g.bbox));
        if (pixels <= double(settings.maxPagePixels))
            break;
        resolution *= std::sqrt(double(settings.maxPagePixels) / pixels) * 0.999;
    }
    if (double(Width(g.bbox)) * double(Height(g.bbox)) > double(settings.maxPagePixels))
        TooLarge(pageNumber);
    g.resolution = {resolution, resolution};
    g.capped = resolution < settings.resolution;
    return g;
}

// The page's pixels cover exactly the page: whole pixels nearest to the
// render resolution, each axis stretched by a fraction of a pixel, and the
// resolution of each axis the one that makes them the page's true size.
Geometry ExactPageGeometry(fz_rect bounds, const RenderSettings& settings, int pageNumber) {
    CheckBounds(bounds, pageNumber);
    const double width = double(bounds.x1) - bounds.x0, height = double(bounds.y1) - bounds.y0;
    if (!(width > 0 && height > 0))
        return PageGeometry(bounds, settings, pageNumber);
    Geometry g{};
    // MuPDF's bounds are points: /UserUnit is applied.
    g.widthInches = width / 72;
    g.heightInches = height / 72;
    double resolution = settings.resolution;
    double columns = 0, rows = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        columns = std::max(1.0, std::round(g.widthInches * resolution));
        rows = std::max(1.0, std::round(g.heightInches * resolution));
        if (columns * rows <= double(settings.maxPagePixels))
            break;
        resolution *= std::sqrt(double(settings.maxPagePixels) / (columns * rows)) * 0.999;
    }
    if (columns * rows > double(settings.maxPagePixels))
        TooLarge(pageNumber);
    g.bbox = {0, 0, static_cast<int>(columns), static_cast<int>(rows)};
    g.ctm =
        fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                  fz_scale(static_cast<float>(columns / width), static_cast<float>(rows / height)));
    g.resolution = {columns / g.widthInches, rows / g.heightInches};
    g.capped = resolution < settings.resolution;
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

// The image covers the page exactly (to half a pixel of the page's grid),
// upright and unmirrored.
bool FillsPageUpright(const fz_matrix& m, const fz_irect& bbox) {
    const float tolerance = 0.5f;
    auto near = [tolerance](float a, float b) { return std::fabs(a - b) <= tolerance; };
    return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && near(m.e, float(bbox.x0)) &&
           near(m.f, float(bbox.y0)) && near(m.e + m.a, float(bbox.x1)) &&
           near(m.f + m.d, float(bbox.y1));
}

// A kept image may have more pixels than a drawn page: 1-bit ones, which
// cost an eighth, four times as many.
bool WithinPixelLimit(const fz_image* image, int maxBits, uint64_t maxPagePixels) {
    const double pixels = double(image->w) * double(image->h);
    return pixels <= double(maxPagePixels) * (maxBits == 1 ? 4 : 1);
}

// The page drawn at the geometry's resolution, 1-bit when its images are
// (a lone 1-bit image on the pixel grid taken as it is, when allowed).
StoredPage DrawnPage(fz_context* ctx, fz_display_list* list, const Geometry& g,
                     const PageProbe& probe, bool takeImagesAsTheyAre, const StripSink& sink,
                     fz_cookie* cookie, int pageNumber) {
    if (probe.maxBitsPerPixel != 1) {
        MuPixmap pixmap = DrawPage(ctx, list, g, fz_device_rgb(ctx), cookie);
        CheckAbort(cookie, pageNumber);
        fz_pixmap* p = pixmap.get();
        StoredPage page =
            EncodeRgb(fz_pixmap_samples(ctx, p), fz_pixmap_width(ctx, p), fz_pixmap_height(ctx, p),
                      fz_pixmap_stride(ctx, p), g.resolution, sink);
        page.origin = PageOrigin::Drawn;
        return page;
    }

    fz_image* image = probe.soleImage.get();
    if (takeImagesAsTheyAre && image && FillsPixelGrid(ctx, image, probe.imageCtm, g.bbox)) {
        if (std::optional<StoredPage> taken = TakeSoleImage(ctx, image, g.resolution, sink))
            return std::move(*taken);
    }

    MuPixmap pixmap = DrawPage(ctx, list, g, fz_device_gray(ctx), cookie);
    CheckAbort(cookie, pageNumber);
    fz_pixmap* p = pixmap.get();
    BilevelImage bits = BilevelImage::FromGray(fz_pixmap_samples(ctx, p), fz_pixmap_width(ctx, p),
                                               fz_pixmap_height(ctx, p), fz_pixmap_stride(ctx, p));
    StoredPage page = EncodeBilevel(bits, g.resolution, sink);
    page.origin = PageOrigin::Drawn;
    return page;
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

    const Geometry g = settings_.nativePages
                           ? ExactPageGeometry(content.bounds, settings_, pageNumber)
                           : PageGeometry(content.bounds, settings_, pageNumber);
    PageProbe probe = ProbePage(ctx, list, g.ctm, cookie);
    CheckAbort(cookie, pageNumber);

    const StripSink sink = [this](const uint8_t* data, size_t size) {
        return store_.spill(data, size);
    };
    fz_image* image = probe.soleImage.get();
    if (settings_.nativePages && settings_.takeImagesAsTheyAre && image && g.widthInches > 0 &&
        FillsPageUpright(probe.imageCtm, g.bbox) &&
        WithinPixelLimit(image, probe.maxBitsPerPixel, settings_.maxPagePixels)) {
        const Resolution own{image->w / g.widthInches, image->h / g.heightInches};
        if (std::optional<StoredPage> kept = KeepNativeImage(ctx, image, own, sink)) {
            result.page = std::move(*kept);
            return result;
        }
    }
    result.page =
        DrawnPage(ctx, list, g, probe, settings_.takeImagesAsTheyAre, sink, cookie, pageNumber);
    result.page.resolutionCapped = g.capped;
    return result;
}
