/*
 * Ties Leptonica images to PixPtr, so that they are released automatically and a failed creation
 * becomes an exception.
 */
#include "ocr/Leptonica.h"

#include <allheaders.h>
#include <new>

namespace glyphon {

void PixDeleter::operator()(Pix* pix) const {
    // Drops one reference; pixels shared with a clone live until the last.
    pixDestroy(&pix);
}

PixPtr makePix(int width, int height, int depth) {
    Pix* pix = pixCreate(width, height, depth);
    if (!pix)
        throw std::bad_alloc();
    return PixPtr(pix);
}

int pixWidth(const Pix& pix) {
    return pixGetWidth(&pix);
}
int pixHeight(const Pix& pix) {
    return pixGetHeight(&pix);
}
int pixDepth(const Pix& pix) {
    return pixGetDepth(&pix);
}

void silenceLeptonica() {
    setMsgSeverity(L_SEVERITY_NONE);
}

} // namespace glyphon
