/*
 * Fills pages one after another: each round offers all pictures still unplaced to a fresh
 * stb_rect_pack context, and whatever does not fit moves on to the next page. Faults come back in
 * error and culprit, not as exceptions. Sizes are checked up front, so each round places at least
 * one picture and the loop must end, either with nothing left or at maxPages.
 */
#include "AtlasPacker.h"

#include <algorithm>
#include <stb/stb_rect_pack.h>

#include <fmt/format.h>

namespace pb::art {

PackResult Pack(std::vector<PackItem> items, const PackOptions& opt) {
    PackResult out;
    // The names must be unique for this to fix the order completely.
    std::sort(items.begin(), items.end(), [](const PackItem& a, const PackItem& b) { return a.name < b.name; });
    // With a page of 2048 and padding 2, room is 2046 and the largest picture side 2044. Shifting
    // each picture by the padding when it is placed makes the left and top borders.
    const int pad = opt.padding, room = opt.pageSize - pad;  // rects carry their padding right and below
    for (const auto& it : items) {
        if (it.w < 1 || it.h < 1) {
            out.culprit = it.name;
            out.error = fmt::format("{}: empty picture ({}x{})", it.name, it.w, it.h);
            return out;
        }
        if (it.w + pad > room || it.h + pad > room) {
            out.culprit = it.name;
            out.error = fmt::format("{}: {}x{} does not fit on an atlas page of {}x{} with {} px padding", it.name,
                                    it.w, it.h, opt.pageSize, opt.pageSize, pad);
            return out;
        }
    }
    // Indexes into items, which must not be reordered from here on.
    std::vector<int> left(items.size());
    for (size_t i = 0; i < items.size(); ++i) left[i] = static_cast<int>(i);
    while (!left.empty()) {
        if (static_cast<int>(out.pages.size()) == opt.maxPages) {
            out.culprit = items[left[0]].name;
            out.error = fmt::format("{}: the atlas is full ({} pages of {}x{}); {} picture(s) left over",
                                    items[left[0]].name, opt.maxPages, opt.pageSize, opt.pageSize, left.size());
            return out;
        }
        std::vector<stbrp_rect> rects(left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            rects[i] = {};
            // The id leads from a rect back to its picture.
            rects[i].id = left[i];
            rects[i].w = items[left[i]].w + pad;
            rects[i].h = items[left[i]].h + pad;
        }
        // One node per pixel of width: with fewer, stb may round widths up and pack less tightly.
        std::vector<stbrp_node> nodes(room);
        stbrp_context ctx;
        stbrp_init_target(&ctx, room, room, nodes.data(), room);
        stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()));
        const int page = static_cast<int>(out.pages.size());
        PackResult::Page used{0, 0};
        std::vector<int> next;
        for (const auto& r : rects) {
            if (!r.was_packed) {
                next.push_back(r.id);
                continue;
            }
            const auto& it = items[r.id];
            out.placed.push_back({it.name, page, r.x + pad, r.y + pad, it.w, it.h});
            // The extra pad restores the border on the far side: a rect at 0 of width 322 gives a
            // page width of 324, and one that ends at 2046 gives 2048.
            used.w = std::max(used.w, r.x + r.w + pad);
            used.h = std::max(used.h, r.y + r.h + pad);
        }
        out.pages.push_back(used);
        left = std::move(next);
    }
    // The placements were gathered page by page, so the order by name has to be restored.
    std::sort(out.placed.begin(), out.placed.end(),
              [](const Placement& a, const Placement& b) { return a.name < b.name; });
    return out;
}

}  // namespace pb::art
