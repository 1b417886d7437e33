#pragma once

#include <cstdint>
#include <string_view>

// The flat image set: every picture of the window in one solid colour, so that a
// painting test can tell from a pixel which image was drawn there. Square textures
// are filled whole; pieces and replay buttons keep a transparent background with an
// opaque block of their colour over [w/4, 3w/4) x [h/4, 3h/4). Sizes and pixel formats
// are those of the real pictures.
struct FlatImageColour {
    std::string_view name; // resource name
    uint32_t rgb; // 0xRRGGBB
};

inline constexpr FlatImageColour FLAT_IMAGE_COLOURS[] = {
    { "/fwl.png", 0x101028 },
    { "/fbl.png", 0x381028 },
    { "/f2wl1.png", 0x601028 },
    { "/f2bl1.png", 0x881028 },
    { "/f2wl2.png", 0xB01028 },
    { "/f2bl2.png", 0xD81028 },
    { "/f2wl3.png", 0x103828 },
    { "/f2bl3.png", 0x383828 },
    { "/f2wl4.png", 0x603828 },
    { "/f2bl4.png", 0x883828 },
    { "/f3wl1.png", 0xB03828 },
    { "/f3bl1.png", 0xD83828 },
    { "/f3wl2.png", 0x106028 },
    { "/f3bl2.png", 0x386028 },
    { "/f3wl3.png", 0x606028 },
    { "/f3bl3.png", 0x886028 },
    { "/f3wl4.png", 0xB06028 },
    { "/f3bl4.png", 0xD86028 },
    { "/pwc.png", 0x108828 },
    { "/rwc.png", 0x388828 },
    { "/nwc.png", 0x608828 },
    { "/bwc.png", 0x888828 },
    { "/qwc.png", 0xB08828 },
    { "/kwc.png", 0xD88828 },
    { "/pbc.png", 0x10B028 },
    { "/rbc.png", 0x38B028 },
    { "/nbc.png", 0x60B028 },
    { "/bbc.png", 0x88B028 },
    { "/qbc.png", 0xB0B028 },
    { "/kbc.png", 0xD8B028 },
    { "/pwa.png", 0x10D828 },
    { "/rwa.png", 0x38D828 },
    { "/nwa.png", 0x60D828 },
    { "/bwa.png", 0x88D828 },
    { "/qwa.png", 0xB0D828 },
    { "/kwa.png", 0xD8D828 },
    { "/pba.png", 0x1010BE },
    { "/rba.png", 0x3810BE },
    { "/nba.png", 0x6010BE },
    { "/bba.png", 0x8810BE },
    { "/qba.png", 0xB010BE },
    { "/kba.png", 0xD810BE },
    { "/pwl.png", 0x1038BE },
    { "/rwl.png", 0x3838BE },
    { "/nwl.png", 0x6038BE },
    { "/bwl.png", 0x8838BE },
    { "/qwl.png", 0xB038BE },
    { "/kwl.png", 0xD838BE },
    { "/pbl.png", 0x1060BE },
    { "/rbl.png", 0x3860BE },
    { "/nbl.png", 0x6060BE },
    { "/bbl.png", 0x8860BE },
    { "/qbl.png", 0xB060BE },
    { "/kbl.png", 0xD860BE },
    { "/pw.png", 0x1088BE },
    { "/rw.png", 0x3888BE },
    { "/nw.png", 0x6088BE },
    { "/bw.png", 0x8888BE },
    { "/qw.png", 0xB088BE },
    { "/kw.png", 0xD888BE },
    { "/pb.png", 0x10B0BE },
    { "/rb.png", 0x38B0BE },
    { "/nb.png", 0x60B0BE },
    { "/bb.png", 0x88B0BE },
    { "/qb.png", 0xB0B0BE },
    { "/kb.png", 0xD8B0BE },
    { "/r1.png", 0x10D8BE },
    { "/r2.png", 0x38D8BE },
    { "/r3.png", 0x60D8BE },
    { "/r4.png", 0x88D8BE },
    { "/r5.png", 0xB0D8BE },
    { "/r6.png", 0xD8D8BE },
};

// The colour of a resource name, or -1 when the set has no such image.
constexpr int64_t flatImageColour(std::string_view name)
{
    for (const FlatImageColour& c : FLAT_IMAGE_COLOURS)
        if (c.name == name)
            return c.rgb;
    return -1;
}

// Whether pixel (x, y) of a w x h piece or button lies in its opaque block.
constexpr bool inFlatBlock(int x, int y, int w, int h)
{
    return x >= w / 4 && x < 3 * w / 4 && y >= h / 4 && y < 3 * h / 4;
}
