#pragma once

struct ImageSpec;
class QImage;

// One square of a board: polished stone or one of two woods, drawn from
// seeded noise; each texture variant of a wooden square cuts the plank at
// another place.
QImage drawSquareTexture(const ImageSpec& spec);
