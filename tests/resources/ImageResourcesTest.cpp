/*
 * Checks the PNG pictures compiled into the program as Qt resources, and the generator that draws
 * them. The ImageResources tests go through the panel's names, decode each picture and hold its
 * header, size, pixel format, transparency and brightness against the values expected for that
 * name. The generator test runs the external program into two temporary folders and compares both
 * results with the compiled bytes. A name works as a resource path after ":" and as a file path
 * after a folder, so it has to begin with a slash.
 */
#include "ImageExpectations.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QImage load(const std::string& name)
{
    return QImage(QString::fromStdString(":" + name), "PNG");
}

// The weights add up to 1, so the result stays between 0 and 255: white gives 255, pure green
// about 150.
double luminance(QRgb c)
{
    return 0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c);
}

// Median luminance of the opaque pixels: the body of a piece, not its outline.
double medianLuminance(const QImage& image)
{
    std::vector<double> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = image.pixel(x, y);
            if (qAlpha(c) == 255)
                values.push_back(luminance(c));
        }
    // An image without opaque pixels, a null one included, gives -1, which no real luminance can
    // be.
    if (values.empty())
        return -1;
    // Only the middle element has to be in its sorted place, so a full sort is not needed. With an
    // even count this is the upper of the two middle values: index 2 of 4.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

TEST(ImageResources, EveryPanelNameIsAPngOfItsSizeAndFormat)
{
    std::set<std::string> names = panelImageNames();
    // Asserted before the loop, which would pass without checking anything if the set were empty.
    ASSERT_EQ(names.size(), 72u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ExpectedImage e = expectedImage(name);
        QByteArray bytes = resourceBytes(name);
        ASSERT_FALSE(bytes.isEmpty()) << "not compiled in";
        PngHeader h = pngHeader(bytes);
        ASSERT_TRUE(h.valid);
        EXPECT_EQ(h.width, e.size);
        EXPECT_EQ(h.height, e.size);
        EXPECT_EQ(h.bitDepth, 8);
        EXPECT_EQ(h.colourType, e.palette ? PNG_PALETTE : PNG_RGBA);

        QImage image = load(name);
        ASSERT_FALSE(image.isNull()) << "the PNG reader refuses it";
        EXPECT_EQ(image.size(), QSize(e.size, e.size));
        EXPECT_EQ(image.format(), e.palette ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
    }
}

TEST(ImageResources, PiecesAndButtonsAreTransparentRoundAnOpaqueCentre)
{
    for (const std::string& name : panelImageNames()) {
        SCOPED_TRACE(name);
        ExpectedImage e = expectedImage(name);
        QImage image = load(name);
        ASSERT_FALSE(image.isNull());
        int last = e.size - 1;
        // A picture meant to be opaque must be so at every pixel; the assertion ends the test at
        // the first one that is not.
        if (!e.transparent) {
            for (int y = 0; y < e.size; ++y)
                for (int x = 0; x < e.size; ++x)
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
            continue;
        }
        if (e.palette) {
            bool hasTransparentEntry = false;
            for (QRgb c : image.colorTable())
                hasTransparentEntry |= qAlpha(c) == 0;
            EXPECT_TRUE(hasTransparentEntry);
        }
        for (QPoint corner : { QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last) })
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        EXPECT_EQ(qAlpha(image.pixel(e.size / 2, e.size / 2)), 255);
    }
}

TEST(ImageResources, LightPiecesAreLightAndDarkPiecesDark)
{
    for (const auto& family : PIECE_IMAGE_NAMES)
        for (const auto& detail : family)
            for (int code = 0; code < 6; ++code) {
                // Codes 0 to 5 are the light pieces, and adding 6 gives the dark piece of the same
                // kind.
                SCOPED_TRACE(detail[code]);
                EXPECT_GT(medianLuminance(load(detail[code])), 180);
                EXPECT_LT(medianLuminance(load(detail[code + 6])), 90);
            }
}

// The panel draws the 3D pictures oversized and standing on the cell's bottom
// edge: the foot must reach the picture's bottom, and the smaller pieces leave
// room above them.
TEST(ImageResources, ThreeDimensionalPiecesStandOnTheBottomEdge)
{
    for (const auto& names : PIECE_IMAGE_NAMES[2])
        for (int code = 0; code < 12; ++code) {
            SCOPED_TRACE(names[code]);
            QImage image = load(names[code]);
            int top = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) == 255) {
                        // Rows are scanned downwards, so the first opaque pixel fixes top and the
                        // last one leaves its row in bottom.
                        if (top < 0)
                            top = y;
                        bottom = y;
                    }
            // For a picture 96 pixels high, bottom must lie in rows 88 to 95 and a pawn's top
            // below row 32.
            EXPECT_GE(bottom, image.height() - 8);
            EXPECT_LT(bottom, image.height());
            if (code % 6 == 0) // the pawn
                EXPECT_GT(top, image.height() / 3);
            else
                EXPECT_GT(top, 0);
        }
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int runGenerator(const QString& outDir)
{
    // The quotes keep a path with blanks in one piece when the shell splits the command.
    std::string command = std::string("'") + MORVAIN_IMAGEGEN + "' '" + outDir.toStdString() + "'";
    return std::system(command.c_str());
}

// Two runs give the same bytes, and those are the bytes compiled into the program.
TEST(ImageGenerator, DrawsTheSameBytesEveryRun)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    ASSERT_EQ(runGenerator(first.path()), 0);
    ASSERT_EQ(runGenerator(second.path()), 0);
    // Counts the files as well, because the loop over the names would not notice an extra one.
    EXPECT_EQ(QDir(first.path()).entryList(QDir::Files).size(), 72);
    for (const std::string& name : panelImageNames()) {
        SCOPED_TRACE(name);
        QByteArray a = fileBytes(first.path() + QString::fromStdString(name));
        QByteArray b = fileBytes(second.path() + QString::fromStdString(name));
        // fileBytes gives an empty array for a file it cannot open, and two missing files would
        // compare equal.
        ASSERT_FALSE(a.isEmpty());
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a == resourceBytes(name));
    }
}

}
