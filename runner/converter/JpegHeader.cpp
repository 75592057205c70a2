/*
 * Walks a JPEG stream segment by segment from its first two bytes to the first frame header, and
 * returns the size and colour layout found there, or nothing once a check fails or the data runs
 * out. What JFIF and Adobe segments say is kept on the way, because it is needed only at the
 * frame, to tell YCbCr from RGB. Such segments therefore count only when they stand before the
 * frame.
 */
#include "JpegHeader.h"

namespace {

unsigned Word(const uint8_t* p) {
    return (unsigned(p[0]) << 8) | p[1];
}

bool IsPowerUpToFour(int n) {
    return n == 1 || n == 2 || n == 4;
}

} // namespace

std::optional<JpegFrame> ReadJpegFrame(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    int adobeTransform = -1; // no Adobe marker
    bool jfif = false;
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return std::nullopt;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const size_t length = Word(data + at + 2);
        // The length counts its own two bytes but not the marker's: 16 means 14 bytes of body and
        // a step of 18. A value below 2 would make `body` wrap around.
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        const uint8_t* segment = data + at + 4;
        const size_t body = length - 2;
        if (marker == 0xE0 && body >= 5 && segment[0] == 'J' && segment[1] == 'F' &&
            segment[2] == 'I' && segment[3] == 'F' && segment[4] == 0)
            jfif = true;
        if (marker == 0xEE && body >= 12 && segment[0] == 'A' && segment[1] == 'd' &&
            segment[2] == 'o' && segment[3] == 'b' && segment[4] == 'e')
            adobeTransform = segment[11];
        if (marker == 0xC0 || marker == 0xC1) {
            if (body < 6 || segment[0] != 8)
                return std::nullopt;
            JpegFrame frame;
            frame.height = static_cast<int>(Word(segment + 1));
            frame.width = static_cast<int>(Word(segment + 3));
            const int components = segment[5];
            // Three bytes per component follow the six fixed ones, so three components need a body
            // of at least 15.
            if (frame.width == 0 || frame.height == 0 || (components != 1 && components != 3) ||
                body < 6 + 3u * static_cast<size_t>(components))
                return std::nullopt;
            frame.layout.components = components;
            if (components == 1) {
                frame.layout.ycbcr = false;
                return frame;
            }
            const uint8_t* c = segment + 6;
            const int lumaX = c[1] >> 4, lumaY = c[1] & 15;
            // With both chroma components at 1x1, luma's factors are themselves the subsampling
            // ratios: 0x22 gives 2 across and 2 down.
            for (int i = 1; i < 3; ++i)
                if (c[3 * i + 1] != 0x11)
                    return std::nullopt;
            // Without a marker that says so, readers differ on components
            // named R, G, B: such a stream is not taken as it is.
            const bool namedRgb = c[0] == 'R' && c[3] == 'G' && c[6] == 'B';
            if (adobeTransform == 0) {
                if (c[1] != 0x11)
                    return std::nullopt;
                frame.layout.ycbcr = false;
                return frame;
            }
            // Adobe transform 1 or a JFIF segment outweighs the component names; with neither,
            // other names are taken as YCbCr.
            if ((adobeTransform != 1 && !jfif && namedRgb) || adobeTransform > 1)
                return std::nullopt;
            // A TIFF states no chroma sampled more finely down than across.
            if (!IsPowerUpToFour(lumaX) || !IsPowerUpToFour(lumaY) || lumaY > lumaX)
                return std::nullopt;
            frame.layout.ycbcr = true;
            frame.layout.subsamplingX = lumaX;
            frame.layout.subsamplingY = lumaY;
            return frame;
        }
        // Any other frame (progressive, lossless, arithmetic, 12-bit) or
        // the scan before a frame.
        if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
             marker != 0xCC) ||
            marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}
