// Drawn pages as indexed images: the areas keep their colours exactly, the
// anti-aliased edges move by no more than the tolerance, and pages that a
// palette cannot hold (photographs, long gradients) get none. Drawn ink on
// paper as 1-bit.
#include "ocr/PaletteReduction.h"
#include "ocr/ImageEncoder.h"
#include "ocr/InkBits.h"

#include <allheaders.h>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace glyphon;

namespace {

constexpr int kTolerance = 6;

std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

PixPtr makePage(int w, int h, const std::function<std::uint32_t(int, int)>& colourAt) {
    PixPtr pix(pixCreate(w, h, 32));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixSetPixel(pix.get(), x, y, colourAt(x, y) << 8);
    return pix;
}

std::uint32_t colourOf(const Pix& constPix, int x, int y) {
    Pix* pix = const_cast<Pix*>(&constPix);
    l_uint32 value = 0;
    pixGetPixel(pix, x, y, &value);
    return pixGetDepth(pix) == 32 ? value >> 8 : value * 0x010101u;
}

std::uint32_t indexedColour(const IndexedImage& image, int x, int y) {
    const std::size_t rowBytes =
        (static_cast<std::size_t>(image.width) * image.bitsPerIndex + 7) / 8;
    const std::size_t bit = static_cast<std::size_t>(x) * image.bitsPerIndex;
    const auto byte = static_cast<unsigned char>(image.rows[rowBytes * y + bit / 8]);
    const unsigned index =
        (byte >> (8 - image.bitsPerIndex - bit % 8)) & ((1u << image.bitsPerIndex) - 1);
    const int n = image.paletteComponents;
    EXPECT_LT(index * n, image.palette.size());
    auto channel = [&](int i) {
        return static_cast<unsigned char>(image.palette[index * n + (n == 3 ? i : 0)]);
    };
    return rgb(channel(0), channel(1), channel(2));
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The largest change any pixel took; `exact` colours must not change at all.
int largestChange(const Pix& page, const IndexedImage& image,
                  const std::set<std::uint32_t>& exact = {}) {
    int most = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t before = colourOf(page, x, y), after = indexedColour(image, x, y);
            if (exact.count(before)) {
                EXPECT_EQ(after, before) << "at " << x << "," << y;
            }
            most = std::max(most, channelDistance(before, after));
        }
    return most;
}

const std::uint32_t kPaper = rgb(255, 255, 255), kInk = rgb(0, 0, 0), kLogo = rgb(25, 51, 153);

// Ink and a coloured logo on paper, each outlined by a line of blends with
// the paper in some 400 different shades, as anti-aliasing draws edges;
// without the logo, ink on paper only.
std::uint32_t drawnPageColour(int x, int y, bool logo) {
    if (!logo && y >= 80)
        return kPaper;
    if (y == 19 || y == 80) // the blends above the ink and the logo
        return y == 19 ? rgb(x, x, x) : rgb(25 + x * 230 / 240, 51 + x * 204 / 240, 153 + x / 3);
    if (y >= 20 && y < 60 && x >= 10 && x < 230)
        return kInk;
    if (y >= 81 && y < 100 && x >= 10 && x < 120)
        return kLogo;
    return kPaper;
}

PixPtr drawnPage(bool logo = true) {
    return makePage(240, 120, [=](int x, int y) { return drawnPageColour(x, y, logo); });
}

TEST(PaletteReduction, AntiAliasedEdgesFoldIntoAFewShadesWhileInkPaperAndLogoStayExact) {
    struct Case {
        const char* name;
        PixPtr page;
        int paletteComponents;
    } cases[] = {{"colour", drawnPage(), 3},
                 {"gray", PixPtr(pixConvertRGBToLuminance(drawnPage().get())), 1}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = reduceToPalette(*c.page, kTolerance);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 240);
        EXPECT_EQ(image->height, 120);
        EXPECT_EQ(image->paletteComponents, c.paletteComponents);
        EXPECT_LE(image->palette.size() / c.paletteComponents, 100u)
            << "the blends were not folded";
        EXPECT_EQ(image->bitsPerIndex, 8);
        const std::set<std::uint32_t> fills = {colourOf(*c.page, 0, 0), colourOf(*c.page, 20, 30),
                                               colourOf(*c.page, 20, 90)};
        EXPECT_EQ(fills.size(), 3u);
        const int change = largestChange(*c.page, *image, fills);
        EXPECT_LE(change, kTolerance);
        EXPECT_GT(change, 0);
        EXPECT_EQ(image->maxChannelError, change);
    }
}

TEST(PaletteReduction, AGradientKeepsEveryStep) {
    // 200 bands of four rows: each step is an area, none is folded.
    PixPtr page = makePage(64, 800, [](int, int y) { return rgb(y / 4, 128, 255 - y / 4); });
    auto image = reduceToPalette(*page, kTolerance);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->palette.size() / 3, 200u);
    EXPECT_EQ(largestChange(*page, *image), 0);
    EXPECT_EQ(image->maxChannelError, 0);
}

TEST(PaletteReduction, PagesAPaletteCannotHoldGetNone) {
    struct Case {
        const char* name;
        PixPtr page;
    };
    std::mt19937 random(7);
    PixPtr gray(pixCreate(50, 50, 8));
    Case cases[] = {
        {"300 area colours",
         makePage(16, 600, [](int, int y) { return rgb(y / 2 % 150, y / 300 * 100, 7); })},
        {"a photograph", makePage(200, 100, [&](int, int) { return random() & 0xFFFFFF; })},
        {"a page with a colour map", PixPtr(pixConvertGrayToColormap(gray.get()))},
        {"a 1-bit page", PixPtr(pixCreate(50, 50, 1))},
    };
    for (Case& c : cases)
        EXPECT_FALSE(reduceToPalette(*c.page, kTolerance)) << c.name;
}

TEST(PaletteReduction, IndicesTakeTheFewestBitsThatHoldThePalette) {
    // Colours far apart, each a column band of a page 13 pixels wide, so
    // that rows end within a byte.
    struct Case {
        int colours;
        int bits;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
    for (const Case& c : cases) {
        PixPtr page = makePage(13, 2 * c.colours, [&](int x, int y) {
            const int n = (y / 2 + x) % c.colours;
            return rgb(n, 255 - n, (n * 37) & 0xFF);
        });
        auto image = reduceToPalette(*page, kTolerance);
        ASSERT_TRUE(image) << c.colours;
        EXPECT_EQ(image->bitsPerIndex, c.bits) << c.colours;
        EXPECT_EQ(image->palette.size(), 3u * c.colours);
        EXPECT_EQ(largestChange(*page, *image), 0) << c.colours;
    }
}

TEST(PaletteReduction, AnEdgeColourFarFromEveryOtherKeepsItsOwn) {
    // A red hairline on paper: no palette colour is near, so it is taken in.
    const std::uint32_t red = rgb(200, 20, 20);
    PixPtr page = makePage(40, 40, [&](int x, int y) { return x == y ? red : kPaper; });
    auto image = reduceToPalette(*page, kTolerance);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->palette.size(), 6u);
    EXPECT_EQ(largestChange(*page, *image, {red, kPaper}), 0);
}

PixPtr grayOf(PixPtr colour) {
    return PixPtr(pixConvertRGBToLuminance(colour.get()));
}

// What the encoder makes of each kind of page, drawn by the converter or not.
TEST(PageEncoding, EachPageTakesTheFormThatKeepsWhatItHas) {
    using Filter = EncodedImage::Filter;
    struct Case {
        const char* name;
        PixPtr page;
        Storage storage;
        Filter filter;
        int bitsPerComponent;
        int paletteComponents; // 0: no palette
    };
    std::mt19937 random(11);
    // Ink, and a fill of middle gray beside it.
    PixPtr shaded = makePage(240, 120, [](int x, int y) {
        if (y == 19)
            return rgb(x, x, x);
        if (y >= 20 && y < 60 && x >= 10 && x < 230)
            return x < 120 ? kInk : rgb(128, 128, 128);
        return kPaper;
    });
    Case cases[] = {
        {"drawn colour page", drawnPage(), Storage::Drawn, Filter::Flate, 8, 3},
        // Its 480 edge shades are not folded: no palette holds them all.
        {"unmarked colour page", drawnPage(), Storage::LosslessOrJpeg, Filter::Flate, 8, 0},
        {"drawn ink on paper", grayOf(drawnPage(false)), Storage::Drawn, Filter::CcittG4, 1, 0},
        // The logo is a fill of dark gray.
        {"drawn ink and logo", grayOf(drawnPage()), Storage::Drawn, Filter::Flate, 8, 1},
        {"drawn gray fill", grayOf(std::move(shaded)), Storage::Drawn, Filter::Flate, 8, 1},
        {"unmarked ink on paper", grayOf(drawnPage(false)), Storage::LosslessOrJpeg, Filter::Flate,
         8, 0},
        {"drawn photograph",
         makePage(200, 100, [&](int x, int) { return rgb(x, random() & 0xFF, 90); }),
         Storage::Drawn, Filter::Dct, 8, 0},
        // A scanner's page coded without loss keeps every pixel, however
        // much smaller a JPEG would be.
        {"scanned photograph",
         makePage(200, 100, [&](int x, int) { return rgb(x, random() & 0xFF, 90); }),
         Storage::Lossless, Filter::Flate, 8, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedImage image = encodeImage(*c.page, 75, c.storage);
        EXPECT_EQ(static_cast<int>(image.filter), static_cast<int>(c.filter));
        EXPECT_EQ(image.bitsPerComponent, c.bitsPerComponent);
        EXPECT_EQ(image.width, pixGetWidth(c.page.get()));
        if (c.paletteComponents) {
            EXPECT_EQ(image.paletteComponents, c.paletteComponents);
            EXPECT_EQ(image.components, 1);
            EXPECT_FALSE(image.palette.empty());
            EXPECT_EQ(image.palette.size() % c.paletteComponents, 0u);
        } else {
            EXPECT_TRUE(image.palette.empty());
        }
    }
}

// Only a page whose shades are the edges of its ink is stored as 1-bit: a
// photograph beside the text, light or dark, is not made black and white.
TEST(InkBits, APageIsInkOnPaperOnlyWhenItsShadesAreEdgesOfItsInk) {
    struct Case {
        const char* name;
        int photoFrom, photoTo; // the photograph's range of gray; 0, 0: none
        bool hairline;
        bool inkOnPaper;
    } cases[] = {
        {"text", 0, 0, false, true},
        {"text and a short hairline", 0, 0, true, true},
        {"text and a light photograph", 140, 250, false, false},
        {"text and a dark photograph", 10, 120, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> shade(c.photoFrom, c.photoTo);
        PixPtr page = grayOf(makePage(400, 300, [&](int x, int y) {
            if (c.photoTo && x >= 300 && y >= 200 && x < 340 && y < 240) {
                const int v = shade(random);
                return rgb(v, v, v);
            }
            if (c.hairline && y == 150 && x < 30)
                return rgb(180, 180, 180);
            return drawnPageColour(x % 240, y % 120, false);
        }));
        EXPECT_EQ(onlyEdgesOfInk(*page, kTolerance), c.inkOnPaper);
        const EncodedImage image = encodeImage(*page, 75, Storage::Drawn);
        EXPECT_EQ(image.filter == EncodedImage::Filter::CcittG4, c.inkOnPaper);
    }
}

// Ink as 1-bit: half covered is black, a light trail of a hairline stays,
// the light edge of a stroke goes to the paper.
TEST(InkBits, HalfCoveredPixelsAndHairlinesAreBlack) {
    PixPtr page = grayOf(makePage(60, 40, [](int x, int y) {
        if (x >= 10 && x < 20)
            return kInk; // a stroke with edges of 100 (left) and 200 (right)
        if (x == 9)
            return rgb(100, 100, 100);
        if (x == 20)
            return rgb(200, 200, 200);
        if (y == 30)
            return rgb(180, 180, 180); // a hairline across, a quarter covered
        if (x == 40)
            return rgb(230, 230, 230); // too faint to be a line
        return kPaper;
    }));
    PixPtr bits = inkBits(*page);
    ASSERT_EQ(pixGetDepth(bits.get()), 1);
    auto black = [&](int x, int y) {
        l_uint32 v = 0;
        pixGetPixel(bits.get(), x, y, &v);
        return v == 1;
    };
    EXPECT_TRUE(black(15, 5));
    EXPECT_TRUE(black(9, 5));
    EXPECT_FALSE(black(20, 5));
    EXPECT_TRUE(black(35, 30));
    EXPECT_FALSE(black(40, 5));
    EXPECT_FALSE(black(50, 5));
    EXPECT_EQ(pixGetXRes(bits.get()), pixGetXRes(page.get()));
}

} // namespace
