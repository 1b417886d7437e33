#pragma once

#include <string>
#include <vector>

// Every picture the window uses, in the order the board panel reads them:
// square textures, the four piece lists, the replay buttons.
enum class ImageRole { SQUARE, PIECE, BUTTON };
enum class PixelFormat { PALETTE, ARGB32 };

// Piece kinds in the order of the panel's piece codes.
enum class PieceKind { PAWN, ROOK, KNIGHT, BISHOP, QUEEN, KING };

// The piece families as the user sees them; the shaded family has two image depths.
enum class PieceStyle { CLASSIC1, CLASSIC2, SHADED };

// The three boards; each has its own look for light and dark squares.
enum class BoardStyle { STONE, WOOD1, WOOD2 };

enum class ReplayButton { BEGIN, PREVIOUS, STOP, PLAY, NEXT, END };

struct ImageSpec {
    std::string fileName; // "fwl.png"; the resource name is "/" + fileName
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::PALETTE;
    ImageRole role = ImageRole::SQUARE;

    // Squares.
    BoardStyle board = BoardStyle::STONE;
    bool dark = false;
    int variant = 0; // 0..3, always 0 on the stone board

    // Pieces.
    PieceKind kind = PieceKind::PAWN;
    bool black = false;
    PieceStyle style = PieceStyle::CLASSIC1;
    int detail = 0; // shaded family: 0 palette, 1 with soft alpha and shadow

    // Buttons.
    ReplayButton button = ReplayButton::BEGIN;
};

// The 72 images in a fixed order.
const std::vector<ImageSpec>& imageCatalogue();
