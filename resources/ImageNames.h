#pragma once

// The board panel's picture names, in the order it reads them. Every name is a
// resource under the prefix "/", compiled in by morvain_resources.

// [texture set][0 light, 1 dark]: the stone board, then the four variants of
// the first and of the second wooden board.
inline constexpr const char* SQUARE_IMAGE_NAMES[9][2] = {
    { "/fwl.png", "/fbl.png" },
    { "/f2wl1.png", "/f2bl1.png" },
    { "/f2wl2.png", "/f2bl2.png" },
    { "/f2wl3.png", "/f2bl3.png" },
    { "/f2wl4.png", "/f2bl4.png" },
    { "/f3wl1.png", "/f3bl1.png" },
    { "/f3wl2.png", "/f3bl2.png" },
    { "/f3wl3.png", "/f3bl3.png" },
    { "/f3wl4.png", "/f3bl4.png" },
};

// [image family][detail][piece code]: the two classic families have one
// picture for both details; the 3D family has an 8-bit and a 32-bit one.
inline constexpr const char* PIECE_IMAGE_NAMES[3][2][12] = {
    {
        { "/pwc.png", "/rwc.png", "/nwc.png", "/bwc.png", "/qwc.png", "/kwc.png", "/pbc.png", "/rbc.png", "/nbc.png",
            "/bbc.png", "/qbc.png", "/kbc.png" },
        { "/pwc.png", "/rwc.png", "/nwc.png", "/bwc.png", "/qwc.png", "/kwc.png", "/pbc.png", "/rbc.png", "/nbc.png",
            "/bbc.png", "/qbc.png", "/kbc.png" },
    },
    {
        { "/pwa.png", "/rwa.png", "/nwa.png", "/bwa.png", "/qwa.png", "/kwa.png", "/pba.png", "/rba.png", "/nba.png",
            "/bba.png", "/qba.png", "/kba.png" },
        { "/pwa.png", "/rwa.png", "/nwa.png", "/bwa.png", "/qwa.png", "/kwa.png", "/pba.png", "/rba.png", "/nba.png",
            "/bba.png", "/qba.png", "/kba.png" },
    },
    {
        { "/pwl.png", "/rwl.png", "/nwl.png", "/bwl.png", "/qwl.png", "/kwl.png", "/pbl.png", "/rbl.png", "/nbl.png",
            "/bbl.png", "/qbl.png", "/kbl.png" },
        { "/pw.png", "/rw.png", "/nw.png", "/bw.png", "/qw.png", "/kw.png", "/pb.png", "/rb.png", "/nb.png", "/bb.png",
            "/qb.png", "/kb.png" },
    },
};

// BEGIN, PREVIOUS, STOP, PLAY, NEXT, END.
inline constexpr const char* REPLAY_IMAGE_NAMES[6]
    = { "/r1.png", "/r2.png", "/r3.png", "/r4.png", "/r5.png", "/r6.png" };
