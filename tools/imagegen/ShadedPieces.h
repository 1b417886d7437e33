#pragma once

struct ImageSpec;
class QImage;

// A piece of the shaded family: a turned wooden piece ray-marched in three
// dimensions, seen from a little above, lit from the upper left and standing
// on the bottom edge of its picture. Detail 1 adds a soft shadow on the board;
// detail 0 has none and is meant for the palette. Returned with full alpha.
QImage drawShadedPiece(const ImageSpec& spec);
