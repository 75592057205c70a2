#pragma once
// Ownership of Leptonica images. Leptonica's headers stay in the .cpp files
// that draw on them; the rest of the program only passes images along.
#include <memory>

struct Pix;

namespace glyphon {

struct PixDeleter {
    void operator()(Pix* pix) const;
};
// An owned Leptonica image.
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Creates an image of the given depth (1, 8 or 32); throws std::bad_alloc
// when Leptonica cannot.
PixPtr makePix(int width, int height, int depth);

int pixWidth(const Pix& pix);
int pixHeight(const Pix& pix);
int pixDepth(const Pix& pix);

// Makes Leptonica quiet: the program has no console, and failures are
// reported through return values and the log.
void silenceLeptonica();

} // namespace glyphon
