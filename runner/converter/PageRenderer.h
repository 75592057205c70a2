#pragma once
// Renders one page of a shared PdfDocument into coded TIFF strips in the
// page store. Called on any render thread, each with its own context; holds
// no state of its own between pages, so the depth decision is the page's own.
#include <cstdint>

#include "MuPdf.h"
#include "StoredPage.h"

class PdfDocument;
class PageStore;

struct RenderSettings {
    // Pixels per inch: twice the base resolution of 150.
    double resolution = 300;
    // A page that is nothing but one 1-bit image at exactly the render
    // resolution is taken from the image (and a Group 4 image as it is)
    // instead of being drawn; the result is the same image.
    bool takeImagesAsTheyAre = true;
    // A page that is nothing but one image filling it keeps the image's
    // pixels, resolution and, where the TIFF allows, coding (see
    // NativePage.h); every other page is drawn so that its pixels cover the
    // page exactly, /UserUnit included, and the TIFF states the
    // resolution that makes the pixels the page's exact size.
    bool nativePages = false;
    // A page larger than this is rendered at a lower resolution, so that a
    // poster-sized page cannot exhaust the memory.
    uint64_t maxPagePixels = 40'000'000;
};

struct RenderedPage {
    StoredPage page;
    uint64_t textUnits = 0; // UTF-16 code units of the page's text
};

class PageRenderer {
  public:
    PageRenderer(PdfDocument& document, PageStore& store, RenderSettings settings);

    // Renders page `index` (from 0). The cookie lets another thread abandon
    // the page. Throws MuError with MuPDF's message, ConverterError else.
    RenderedPage render(fz_context* ctx, int index, fz_cookie* cookie) const;

  private:
    RenderedPage renderPage(fz_context* ctx, int index, fz_cookie* cookie) const;

    PdfDocument& document_;
    PageStore& store_;
    RenderSettings settings_;
};
