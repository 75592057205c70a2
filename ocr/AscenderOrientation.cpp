#include "ocr/AscenderOrientation.h"

#include "ocr/Settings.h"

#include <algorithm>
#include <allheaders.h>
#include <cmath>
#include <iterator>
#include <string_view>

namespace glyphon {
namespace {

// Tesseract's names of languages written in Latin script, without the
// blackletter (Fraktur), whose letter shapes the counts were not made on.
constexpr std::string_view kLatinLanguages[] = {
    "afr", "aze", "bos", "bre", "cat",     "ceb",     "ces", "cos",      "cym",
    "dan", "deu", "eng", "enm", "epo",     "est",     "eus", "fao",      "fil",
    "fin", "fra", "frm", "fry", "gla",     "gle",     "glg", "hat",      "hrv",
    "hun", "ind", "isl", "ita", "ita_old", "jav",     "lat", "lav",      "lit",
    "ltz", "mlt", "mri", "msa", "nld",     "nor",     "oci", "pol",      "por",
    "que", "ron", "slk", "slv", "spa",     "spa_old", "sqi", "srp_latn", "sun",
    "swa", "swe", "ton", "tur", "uzb",     "vie",     "yor", "Latin",    "script/Latin"};

// How far out on the tail of chance the difference of the counts must lie,
// and by how much one direction must outweigh the other: stricter than
// Leptonica's own defaults (8 and 2.5), since a page turned wrongly reads
// as nothing, where a page left to the engine's detection only costs time.
// A full page of text scores 25 and more.
constexpr float kSureConfidence = 10;
constexpr float kSureRatio = 3;

} // namespace

bool ascenderTestFits(const std::string& languages) {
    const std::vector<std::string> list = languageList(languages);
    return !list.empty() && std::all_of(list.begin(), list.end(), [](const std::string& language) {
        return std::find(std::begin(kLatinLanguages), std::end(kLatinLanguages), language) !=
               std::end(kLatinLanguages);
    });
}

std::optional<int> ascenderOrientation(Pix& bw) {
    if (pixGetDepth(&bw) != 1)
        return std::nullopt;
    l_float32 up = 0, left = 0;
    if (pixOrientDetect(&bw, &up, &left, 0, 0) != 0)
        return std::nullopt;
    // Zero means too few letters counted in that direction to say anything.
    if (up == 0 || left == 0)
        return std::nullopt;
    const float upAmount = std::abs(up), leftAmount = std::abs(left);
    if (upAmount >= kSureConfidence && upAmount >= kSureRatio * leftAmount)
        return up > 0 ? 0 : 2;
    // Leptonica asks the page turned a quarter clockwise: ascenders that
    // point left there point up.
    if (leftAmount >= kSureConfidence && leftAmount >= kSureRatio * upAmount)
        return left > 0 ? 1 : 3;
    return std::nullopt;
}

} // namespace glyphon
