#include "FlatImageColours.h"
#include "ImageExpectations.h"

#include <gtest/gtest.h>

namespace {

// The flat set keeps the real pictures' names, sizes and formats, and paints
// each one in its own colour: whole for squares, as a centre block for the rest.
TEST(FlatImageResources, EveryPictureIsItsOwnSolidColour)
{
    std::set<int64_t> colours;
    for (const std::string& name : panelImageNames()) {
        SCOPED_TRACE(name);
        ExpectedImage e = expectedImage(name);
        int64_t rgb = flatImageColour(name);
        ASSERT_GE(rgb, 0);
        colours.insert(rgb);

        QByteArray bytes = resourceBytes(name);
        PngHeader h = pngHeader(bytes);
        ASSERT_TRUE(h.valid);
        EXPECT_EQ(h.colourType, e.palette ? PNG_PALETTE : PNG_RGBA);
        QImage image = QImage::fromData(bytes, "PNG");
        ASSERT_EQ(image.size(), QSize(e.size, e.size));
        EXPECT_EQ(image.format(), e.palette ? QImage::Format_Indexed8 : QImage::Format_ARGB32);

        const QRgb solid = 0xFF000000u | static_cast<QRgb>(rgb);
        for (int y = 0; y < e.size; ++y)
            for (int x = 0; x < e.size; ++x) {
                QRgb c = image.pixel(x, y);
                if (!e.transparent || inFlatBlock(x, y, e.size, e.size))
                    ASSERT_EQ(c, solid) << x << "," << y;
                else
                    ASSERT_EQ(qAlpha(c), 0) << x << "," << y;
            }
    }
    EXPECT_EQ(colours.size(), 72u);
    EXPECT_EQ(flatImageColour("/missing.png"), -1);
}

}
