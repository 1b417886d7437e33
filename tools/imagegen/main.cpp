// Draws the window's pictures: the square textures, the three piece families
// and the replay buttons, as PNG files with the names, sizes and pixel formats
// the board panel reads. The same program always writes the same bytes.

#include "BoardTextures.h"
#include "ClassicPieces.h"
#include "ContactSheet.h"
#include "FlatImageColours.h"
#include "ImageCatalogue.h"
#include "PaletteQuantiser.h"
#include "ReplayButtons.h"
#include "ShadedPieces.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

void usage()
{
    std::fputs("usage: morvain_imagegen [--flat] [--contact-sheet FILE] OUTDIR\n"
               "  --flat                every image in one solid colour, for painting tests\n"
               "  --contact-sheet FILE  also write one picture of the whole set\n",
        stderr);
}

QImage drawPicture(const ImageSpec& spec)
{
    switch (spec.role) {
    case ImageRole::SQUARE:
        return drawSquareTexture(spec);
    case ImageRole::BUTTON:
        return drawReplayButton(spec);
    case ImageRole::PIECE:
        return spec.style == PieceStyle::SHADED ? drawShadedPiece(spec) : drawClassicPiece(spec);
    }
    // A role without a case above ends here instead of returning an undefined image; main reports
    // the exception and exits with 1.
    throw std::logic_error("unknown image role");
}

// Squares are filled whole; pieces and buttons get an opaque block on a transparent ground.
QImage drawFlat(const ImageSpec& spec)
{
    // The lookup key is the file name with a slash in front. A negative result means there is no
    // colour for it, so 0 stays usable as plain black.
    int64_t rgb = flatImageColour("/" + spec.fileName);
    if (rgb < 0)
        throw std::logic_error("no flat colour for " + spec.fileName);
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x336699 gives 51, 102,
    // 153. qRgb sets alpha to 255.
    QRgb colour = qRgb((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    const bool solid = spec.role == ImageRole::SQUARE;
    if (spec.format == PixelFormat::ARGB32) {
        QImage image(spec.width, spec.height, QImage::Format_ARGB32);
        // A new QImage holds uninitialised memory, so every pixel is written, the transparent ones
        // too. The condition groups as (solid or in the block), then picks the colour.
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
                image.setPixel(x, y, solid || inFlatBlock(x, y, spec.width, spec.height) ? colour : qRgba(0, 0, 0, 0));
        return image;
    }
    QImage image(spec.width, spec.height, QImage::Format_Indexed8);
    if (solid) {
        image.setColorTable({ colour });
        image.fill(0);
    } else {
        // In an indexed image setPixel takes a position in this table, not a colour: 0 is the
        // transparent ground and 1 the block.
        image.setColorTable({ qRgba(0, 0, 0, 0), colour });
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
                image.setPixel(x, y, inFlatBlock(x, y, spec.width, spec.height) ? 1 : 0);
    }
    return image;
}

// Brings a drawn picture to the pixel format its spec asks for, whichever drawing function it came
// from.
QImage finished(const ImageSpec& spec, const QImage& picture)
{
    if (spec.format == PixelFormat::ARGB32)
        return picture.convertToFormat(QImage::Format_ARGB32);
    // Flat indexed pictures already have their table of one or two colours, so they skip the
    // palette step and keep it.
    if (picture.format() == QImage::Format_Indexed8)
        return picture;
    return toPalette(picture, spec.role != ImageRole::SQUARE);
}

}

// Returns 0 on success, 2 for a bad command line and 1 when drawing or writing fails.
int main(int argc, char** argv)
{
    bool flat = false;
    QString contactSheet, outDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--flat") {
            flat = true;
        } else if (arg == "--contact-sheet" && i + 1 < argc) {
            // Takes the next argument as the file name. When the option comes last there is none,
            // and the leading dash sends it on to the usage branch.
            contactSheet = QString::fromLocal8Bit(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && outDir.isEmpty()) {
            outDir = QString::fromLocal8Bit(argv[i]);
        } else {
            usage();
            return 2;
        }
    }
    if (outDir.isEmpty()) {
        usage();
        return 2;
    }

    try {
        QDir dir;
        if (!dir.mkpath(outDir))
            throw std::runtime_error("cannot create " + outDir.toStdString());
        // Holds the pictures after conversion, so the contact sheet is drawn from the same images
        // that were saved.
        std::map<QString, QImage> written;
        for (const ImageSpec& spec : imageCatalogue()) {
            QImage image = finished(spec, flat ? drawFlat(spec) : drawPicture(spec));
            QString path = QDir(outDir).filePath(QString::fromStdString(spec.fileName));
            if (!image.save(path, "PNG"))
                throw std::runtime_error("cannot write " + path.toStdString());
            written[QString::fromStdString(spec.fileName)] = image;
        }
        // The sheet's path is used as given, not placed inside the output folder.
        if (!contactSheet.isEmpty() && !drawContactSheet(written).save(contactSheet, "PNG"))
            throw std::runtime_error("cannot write " + contactSheet.toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvain_imagegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
