#pragma once

struct ImageSpec;
class QImage;

// A piece of one of the two flat families as a vector drawing: the first a
// thin-lined set in the manner of a printed diagram, the second a bolder set
// with rounded forms and a shaded fill. Returned with full alpha.
QImage drawClassicPiece(const ImageSpec& spec);
