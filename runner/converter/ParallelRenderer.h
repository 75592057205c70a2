#pragma once
// Runs a page job over all pages of a document on several threads, each with
// its own cloned MuPDF context, and hands the results over in page order on
// the calling thread. With one thread the pages are rendered one after the
// other on the calling thread, which the tests use as the reference.
#include <chrono>
#include <functional>

#include "MuPdf.h"
#include "PageRenderer.h"
#include "shared/OrderedWorkers.h"

class ParallelRenderer {
  public:
    using Job = std::function<RenderedPage(fz_context* ctx, int index, fz_cookie* cookie)>;
    using Deliver = std::function<void(int index, RenderedPage page)>;

    ParallelRenderer(const MuContext& mu, unsigned threads, std::chrono::milliseconds pageLimit);

    // Renders pages 0 .. count-1. Every page before the first failing one is
    // delivered; then the failing page's error is thrown as ConverterError
    // (as if the pages had been rendered one by one). A page that runs longer
    // than the page limit fails.
    void run(int count, const Job& job, const Deliver& deliver) const;

  private:
    const MuContext& mu_;
    OrderedWorkers workers_;
    std::chrono::milliseconds pageLimit_;
};
