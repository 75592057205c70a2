/*
 * Measures text by replaying a display list into a structured text page and walking its blocks,
 * lines and characters. The per-page counts, summed by the caller, are then averaged with a
 * rounding that does not depend on the thread's current mode.
 */
#include "TextMeasure.h"

#include <cfenv>
#include <cmath>

#include "MuPdf.h"

namespace {

uint64_t CountUnits(const fz_stext_page* page) {
    uint64_t units = 0;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                // A NUL ends the count for the whole page, not just for its line.
                if (ch->c == 0)
                    return units;
                // A code point above U+FFFF takes a surrogate pair: U+1F600 counts 2, U+0041
                // counts 1.
                units += ch->c > 0xFFFF ? 2 : 1;
            }
    }
    return units;
}

} // namespace

uint64_t CountTextUnits(fz_context* ctx, fz_display_list* list, fz_cookie* cookie) {
    auto page = MuNew<MuStextPage>(
        ctx, [&] { return fz_new_stext_page(ctx, fz_bound_display_list(ctx, list)); });
    auto device =
        MuNew<MuDevice>(ctx, [&] { return fz_new_stext_device(ctx, page.get(), nullptr); });
    RunDisplayList(ctx, list, device.get(), fz_identity, fz_infinite_rect, cookie);
    device.reset();
    return CountUnits(page.get());
}

// 1001 units on 2 pages give 500.5 and round to 500; 1003 give 501.5 and round to 502.
int64_t AverageTextPerPage(uint64_t totalUnits, int pages) {
    // nearbyint rounds ties to even in the default rounding mode.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double average =
        std::nearbyint(static_cast<double>(totalUnits) / static_cast<double>(pages));
    std::fesetround(previous);
    return static_cast<int64_t>(average);
}
