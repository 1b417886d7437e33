/*
 * Builds the list of pictures to be made, with name, size and drawing options for each.
 * buildCatalogue appends 18 squares, 48 pieces and 6 buttons, in that order, and imageCatalogue
 * keeps the one finished list. Fields that do not apply to a picture's role stay at their
 * defaults.
 */
#include "ImageCatalogue.h"

#include <string_view>

namespace {

// Built by appending: GCC 12 warns falsely on a literal added to a temporary string.
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::string s;
    for (std::string_view p : pieces)
        s.append(p);
    return s;
}

std::vector<ImageSpec> buildCatalogue()
{
    std::vector<ImageSpec> list;

    auto square = [&](std::string name, BoardStyle board, bool dark, int variant) {
        ImageSpec s;
        s.fileName = std::move(name);
        s.width = s.height = 144;
        s.role = ImageRole::SQUARE;
        s.board = board;
        s.dark = dark;
        s.variant = variant;
        list.push_back(s);
    };
    square("fwl.png", BoardStyle::STONE, false, 0);
    square("fbl.png", BoardStyle::STONE, true, 0);
    for (int wood = 2; wood <= 3; ++wood) {
        BoardStyle board = wood == 2 ? BoardStyle::WOOD1 : BoardStyle::WOOD2;
        std::string w = std::to_string(wood);
        for (int v = 1; v <= 4; ++v) {
            std::string n = std::to_string(v);
            // File names count variants from 1, the spec from 0: f2wl3.png has variant 2.
            square(joined({ "f", w, "wl", n, ".png" }), board, false, v - 1);
            square(joined({ "f", w, "bl", n, ".png" }), board, true, v - 1);
        }
    }

    // The order must match PieceKind, because one index picks both the letter and the kind: k = 2
    // gives 'n' and KNIGHT.
    static const char pieceLetters[] = "prnbqk";
    struct Family {
        const char* suffix;
        int size;
        PieceStyle style;
        int detail;
        PixelFormat format;
    };
    static const Family families[] = {
        { "c", 200, PieceStyle::CLASSIC1, 0, PixelFormat::PALETTE },
        { "a", 144, PieceStyle::CLASSIC2, 0, PixelFormat::PALETTE },
        { "l", 144, PieceStyle::SHADED, 0, PixelFormat::PALETTE },
        { "", 144, PieceStyle::SHADED, 1, PixelFormat::ARGB32 },
    };
    for (const Family& f : families) {
        for (int colour = 0; colour < 2; ++colour) {
            for (int k = 0; k < 6; ++k) {
                ImageSpec s;
                // The letter is wrapped as a view of length 1, since the array element alone is
                // not a terminated string. A black rook of the "a" family becomes rba.png.
                s.fileName = joined({ std::string_view(&pieceLetters[k], 1), colour ? "b" : "w", f.suffix, ".png" });
                s.width = s.height = f.size;
                s.format = f.format;
                s.role = ImageRole::PIECE;
                s.kind = static_cast<PieceKind>(k);
                s.black = colour == 1;
                s.style = f.style;
                s.detail = f.detail;
                list.push_back(s);
            }
        }
    }

    for (int b = 0; b < 6; ++b) {
        ImageSpec s;
        // The temporary from to_string lives until the end of this statement, long enough for
        // joined to copy the text.
        s.fileName = joined({ "r", std::to_string(b + 1), ".png" });
        s.width = s.height = 64;
        s.role = ImageRole::BUTTON;
        // Relies on the order of ReplayButton: b = 3 is PLAY and gets r4.png.
        s.button = static_cast<ReplayButton>(b);
        list.push_back(s);
    }
    return list;
}

}

const std::vector<ImageSpec>& imageCatalogue()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<ImageSpec> list = buildCatalogue();
    return list;
}
