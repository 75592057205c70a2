#include "ocr/PaletteReduction.h"

#include <algorithm>
#include <allheaders.h>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace glyphon {
namespace {

// More colours than this are a photograph or a gradient: counting stops.
constexpr std::size_t kMostColours = 1024;
constexpr std::size_t kPaletteSize = 256;
// A colour with at least one pixel in this many starting a 2 x 2 block of it
// is an area colour.
constexpr std::size_t kAreaShare = 4;

// The distinct colours of a page and how often each occurs, in a small
// open-addressing table: a page of some ten million pixels is counted in
// one pass without an allocation per colour.
class ColourTable {
  public:
    static constexpr int kBits = 12; // four slots for each colour allowed
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;

    // Counts one pixel of `rgb`, and whether it starts a 2 x 2 block of its
    // colour; false once the table is full.
    bool add(std::uint32_t rgb, bool startsBlock) {
        std::size_t slot = home(rgb);
        while (keys_[slot] != rgb) {
            if (keys_[slot] == kEmpty) {
                if (used_.size() == kMostColours)
                    return false;
                keys_[slot] = rgb;
                used_.push_back(slot);
                break;
            }
            slot = (slot + 1) & (kSlots - 1);
        }
        ++counts_[slot];
        blocks_[slot] += startsBlock;
        return true;
    }
    // Only for colours already counted.
    std::size_t find(std::uint32_t rgb) const {
        std::size_t slot = home(rgb);
        while (keys_[slot] != rgb)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    std::uint32_t key(std::size_t slot) const { return keys_[slot]; }
    std::size_t count(std::size_t slot) const { return counts_[slot]; }
    std::size_t blocks(std::size_t slot) const { return blocks_[slot]; }
    // In the order the colours were first met.
    const std::vector<std::size_t>& usedSlots() const { return used_; }

  private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu; // no 24-bit colour
    static std::size_t home(std::uint32_t rgb) { return (rgb * 2654435761u) >> (32 - kBits); }

    std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(kSlots, kEmpty);
    std::vector<std::size_t> counts_ = std::vector<std::size_t>(kSlots, 0);
    std::vector<std::size_t> blocks_ = std::vector<std::size_t>(kSlots, 0);
    std::vector<std::size_t> used_;
};

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                       static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

int bitsFor(std::size_t colours) {
    if (colours <= 2)
        return 1;
    if (colours <= 4)
        return 2;
    return colours <= 16 ? 4 : 8;
}

struct Colour {
    std::uint32_t rgb;
    std::size_t count = 0;
    // Its pixels lie in areas of it (a fill, a step of a gradient, the
    // paper), not only along the edges of others: it keeps its colour.
    bool area = false;
    int centre = -1; // the palette colour it is drawn with
};

// The palette: every area colour as it is, then the edge colours by
// frequency, each drawn with the nearest palette colour within `tolerance`
// or, when there is none, taken in. Anti-aliasing blends the edges of ink on
// paper into a hundred or more shades that nobody tells apart from a dozen;
// folding them keeps areas, and so gradients, exact. False when the
// palette would hold more than 256.
bool chooseCentres(std::vector<Colour>& colours, int tolerance, int& maxError) {
    std::vector<int> order(colours.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (colours[a].area != colours[b].area)
            return colours[a].area;
        return colours[a].count > colours[b].count;
    });
    std::vector<int> centres;
    for (int candidate : order) {
        Colour& colour = colours[candidate];
        int nearest = -1, nearestDistance = tolerance + 1;
        if (!colour.area)
            for (int centre : centres)
                if (const int distance = channelDistance(colour.rgb, colours[centre].rgb);
                    distance < nearestDistance) {
                    nearest = centre;
                    nearestDistance = distance;
                }
        if (nearest >= 0) {
            colour.centre = nearest;
            maxError = std::max(maxError, nearestDistance);
            continue;
        }
        if (centres.size() == kPaletteSize)
            return false;
        colour.centre = candidate;
        centres.push_back(candidate);
    }
    return true;
}

// A pixel as 0xRRGGBB; a gray one with its value in all three.
template <int Depth> std::uint32_t colourAt(const l_uint32* row, int x) {
    if constexpr (Depth == 32)
        return row[x] >> 8;
    else
        return GET_DATA_BYTE(row, x) * 0x010101u;
}

template <int Depth> std::optional<IndexedImage> reduce(Pix& pix, int tolerance) {
    const int w = pixGetWidth(&pix), h = pixGetHeight(&pix), wpl = pixGetWpl(&pix);
    const l_uint32* data = pixGetData(&pix);
    ColourTable table;
    for (int y = 0; y < h; ++y) {
        const l_uint32* row = data + static_cast<std::size_t>(y) * wpl;
        const l_uint32* below = y + 1 < h ? row + wpl : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t rgb = colourAt<Depth>(row, x);
            const bool startsBlock = below && x + 1 < w && colourAt<Depth>(row, x + 1) == rgb &&
                                     colourAt<Depth>(below, x) == rgb &&
                                     colourAt<Depth>(below, x + 1) == rgb;
            if (!table.add(rgb, startsBlock))
                return std::nullopt;
        }
    }

    std::vector<Colour> colours;
    colours.reserve(table.usedSlots().size());
    for (std::size_t slot : table.usedSlots())
        colours.push_back({table.key(slot), table.count(slot),
                           table.blocks(slot) * kAreaShare >= table.count(slot)});
    IndexedImage image;
    if (!chooseCentres(colours, tolerance, image.maxChannelError))
        return std::nullopt;
    image.inkOnPaper = std::all_of(colours.begin(), colours.end(), [&](const Colour& colour) {
        return !colour.area || channelDistance(colour.rgb, 0) <= tolerance ||
               channelDistance(colour.rgb, 0xFFFFFF) <= tolerance;
    });

    std::vector<int> indexOf(colours.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (colours[i].centre != static_cast<int>(i))
            continue;
        indexOf[i] = next++;
        for (int shift = Depth == 32 ? 16 : 0; shift >= 0; shift -= 8)
            image.palette += static_cast<char>((colours[i].rgb >> shift) & 0xFF);
    }
    for (std::size_t i = 0; i < colours.size(); ++i)
        indexOf[i] = indexOf[colours[i].centre];
    std::vector<std::uint8_t> indexOfSlot(ColourTable::kSlots, 0);
    for (std::size_t i = 0; i < colours.size(); ++i)
        indexOfSlot[table.usedSlots()[i]] = static_cast<std::uint8_t>(indexOf[i]);

    image.paletteComponents = Depth == 32 ? 3 : 1;
    image.width = w;
    image.height = h;
    image.bitsPerIndex = bitsFor(static_cast<std::size_t>(next));
    const int bits = image.bitsPerIndex;
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
    image.rows.assign(rowBytes * h, '\0');
    for (int y = 0; y < h; ++y) {
        const l_uint32* row = data + static_cast<std::size_t>(y) * wpl;
        auto* out = reinterpret_cast<std::uint8_t*>(image.rows.data()) + rowBytes * y;
        std::uint32_t lastRgb = ~colourAt<Depth>(row, 0);
        unsigned index = 0;
        for (int x = 0; x < w; ++x) {
            // Pages are mostly long runs of one colour.
            if (const std::uint32_t rgb = colourAt<Depth>(row, x); rgb != lastRgb) {
                index = indexOfSlot[table.find(rgb)];
                lastRgb = rgb;
            }
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            out[bit / 8] |= static_cast<std::uint8_t>(index << (8 - bits - bit % 8));
        }
    }
    return image;
}

} // namespace

std::optional<IndexedImage> reduceToPalette(Pix& pix, int tolerance) {
    if (pixGetColormap(&pix))
        return std::nullopt;
    switch (pixGetDepth(&pix)) {
    case 8:
        return reduce<8>(pix, tolerance);
    case 32:
        return reduce<32>(pix, tolerance);
    default:
        return std::nullopt;
    }
}

} // namespace glyphon
