#pragma once

class QImage;

// Turns a picture with full colour and alpha into an 8-bit palette image.
// With a transparent entry, index 0 is fully transparent and takes every
// nearly invisible pixel; the other entries may still be partly transparent,
// which keeps the antialiased edges of a piece. The result depends only on the
// pixels, so the same picture always gives the same palette.
QImage toPalette(const QImage& picture, bool transparentEntry);
