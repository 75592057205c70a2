#pragma once
// One 1-bit picture as the image XObject of each coding that scanners and
// PDF tools write, for the tests and the benchmark documents: CCITT Group 4
// (either /BlackIs1), Group 3 one- and two-dimensional, Flate, plain
// samples, JBIG2 (with or without a globals stream) and image masks, each
// in either polarity (samples turned around under /Decode [1 0]), all of
// which show the same picture.
#include <cstdint>
#include <string>
#include <vector>

enum class SampleCoding {
    GroupFour,
    GroupFourBlackIs1,
    GroupThreeOneDimensional,
    GroupThreeTwoDimensional,
    Flate,
    Plain,
    Jbig2,        // one generic region, arithmetic coding
    Jbig2Typical, // the same with typical prediction
    Jbig2Mmr,     // one generic region, MMR coding
    Jbig2WithGlobals,
    ImageMask,          // plain samples
    ImageMaskGroupFour, // as scanners' masks mostly are
};

struct CodedPicture {
    std::string dict;        // entries of the image dictionary, without /Length
    std::string decodeParms; // entries of /DecodeParms, without the brackets
    std::string data;
    std::string globals; // the /JBIG2Globals stream's data, when there is one
};

// `black`: packed rows of `width` x `height`, 1 = black. `inverted`: the
// samples turned around and /Decode [1 0] added.
CodedPicture CodePicture(SampleCoding coding, bool inverted, const std::vector<uint8_t>& black,
                         int width, int height);

// The image XObject's full dictionary entries: `picture.dict` with its
// /DecodeParms, the globals (if any) being object `globalsObject`.
std::string ImageEntries(const CodedPicture& picture, int globalsObject);
