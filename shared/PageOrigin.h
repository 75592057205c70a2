#pragma once
// Where a page of the converter's TIFF comes from, as its ImageDescription
// tells Glyphon64:
//   Image              a scanner's image taken over, coded without loss
//                      (no mark): stored keeping every pixel;
//   ImageCodedWithLoss a scanner's image that was coded with loss (JPEG 2000,
//                      a JPEG the TIFF cannot carry as it is), handed over
//                      decoded: stored without loss or as a JPEG of high
//                      quality, whichever is smaller;
//   Drawn              drawn from the PDF's content (text, paths, several
//                      images): no scanner's pixels to keep, so its
//                      anti-aliased edges may fold and a page of black ink
//                      may become 1-bit.
#include <cstring>

enum class PageOrigin { Image, ImageCodedWithLoss, Drawn };

inline constexpr const char* DrawnPageDescription = "Scandor: drawn page";
inline constexpr const char* LossyImageDescription = "Scandor: image coded with loss";

// The mark of a page of `origin`; nullptr for none.
inline const char* PageOriginDescription(PageOrigin origin) {
    switch (origin) {
    case PageOrigin::Drawn:
        return DrawnPageDescription;
    case PageOrigin::ImageCodedWithLoss:
        return LossyImageDescription;
    case PageOrigin::Image:
        break;
    }
    return nullptr;
}

// The origin a page's ImageDescription (nullptr: none) names; a text of
// anybody else's is a plain image.
inline PageOrigin PageOriginOf(const char* description) {
    if (description && std::strcmp(description, DrawnPageDescription) == 0)
        return PageOrigin::Drawn;
    if (description && std::strcmp(description, LossyImageDescription) == 0)
        return PageOrigin::ImageCodedWithLoss;
    return PageOrigin::Image;
}
