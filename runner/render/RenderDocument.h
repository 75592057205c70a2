#pragma once
// The rendering itself, as ScandorRender's worker does it: the PDF into the
// request's TIFF and information file. Every failure is a result of its
// kind; no cache file of a failed call is left behind. Throws nothing but
// std::bad_alloc.
#include "runner/render/RenderProtocol.h"

#include <functional>
#include <string>

// `pageBegins` is called (from any render thread) before each page.
TRenderResult RenderDocument(const std::string& pdfPath, const TRenderRequest& request,
                             const std::function<void()>& pageBegins);
