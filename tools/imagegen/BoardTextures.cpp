#include "BoardTextures.h"

#include "ImageCatalogue.h"
#include "Noise.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

Colour scale(Colour c, double f)
{
    return { c.r * f, c.g * f, c.b * f };
}

double smoothstep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

QRgb toRgb(Colour c)
{
    auto ch = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

const double pi = std::acos(-1.0);

// Polished marble: clouds of the base colour crossed by turbulent veins.
struct Stone {
    Colour base;
    Colour cloud; // colour of the lighter and darker clouds
    Colour vein;
    double cloudStrength;
    double veinStrength;
    double veinAngle; // direction the veins run, radians
};

Colour stonePixel(const Stone& s, const Noise& n, double x, double y)
{
    double cloud = n.fractal(x / 46.0, y / 46.0, 5);
    Colour c = mix(s.base, s.cloud, std::clamp(0.5 + 0.8 * cloud, 0.0, 1.0) * s.cloudStrength);

    double along = x * std::cos(s.veinAngle) + y * std::sin(s.veinAngle);
    double t = along / 44.0 + 1.9 * n.turbulence(x / 80.0 + 5.1, y / 80.0 - 3.7, 5);
    double v = std::fabs(std::sin(t * pi));
    double vein = 0.65 * std::pow(1 - v, 14) + 0.35 * std::pow(1 - v, 4) * 0.4;
    // A second, finer web of hair veins.
    double t2 = (x * std::cos(s.veinAngle + 1.1) + y * std::sin(s.veinAngle + 1.1)) / 23.0
        + 3.2 * n.turbulence(x / 40.0 - 11.3, y / 40.0 + 7.9, 5);
    double v2 = std::fabs(std::sin(t2 * pi));
    vein += 0.3 * std::pow(1 - v2, 30);
    c = mix(c, s.vein, std::clamp(vein, 0.0, 1.0) * s.veinStrength);

    double grain = n.at(x * 0.9 + 101.0, y * 0.9 - 57.0);
    return scale(c, 1.0 + 0.025 * grain);
}

// A plank of wood with its grain running up the square. The growth rings are
// where the plank's face cuts the cylinders of the log; a log axis slightly
// tilted against the face gives the arches of flat-sawn wood.
struct Wood {
    Colour early; // light wood of each ring
    Colour late; // dark band that closes each ring
    Colour streak; // colour of darker streaks in the wood
    double ringSpacing; // pixels between rings
    double lateStrength;
    double warp; // how far the rings wander
    double fibreStrength;
    double poreStrength; // open pores of ring-porous woods
    double streakStrength;
};

struct Cut {
    double axis; // across-grain position of the log's axis
    double depth; // distance of the face from the axis at the square's top
    double tilt; // change of that distance along the grain
    double offsetX, offsetY; // where in the noise field the square lies
};

Colour woodPixel(const Wood& w, const Cut& cut, const Noise& n, double x, double y)
{
    double u = x + cut.offsetX; // across the grain
    double v = y + cut.offsetY; // along the grain
    double depth = cut.depth + cut.tilt * y;
    double wander = w.warp * (n.fractal(u / 70.0, v / 240.0, 3) + 0.35 * n.fractal(u / 22.0 + 50.0, v / 90.0, 2));
    double r = std::sqrt((x - cut.axis) * (x - cut.axis) + depth * depth) + wander;
    double ring = r / w.ringSpacing;
    double year = std::floor(ring);
    double f = ring - year;
    // Each year's wood darkens slowly towards its end; the next year starts light.
    double late = std::pow(f, 2.6) * smoothstep(1.0, 0.93, f) + smoothstep(0.0, 0.06, 0.06 - f) * 0.6;
    double strength = 0.55 + 0.45 * (0.5 + 0.5 * n.at(year * 1.37 + 0.5, cut.offsetX * 0.01));
    Colour c = mix(w.early, w.late, std::clamp(late * w.lateStrength * strength, 0.0, 1.0));

    // Fibres: change fast across the grain and slowly along it.
    double fibre = n.fractal(u * 0.7, v * 0.015, 3);
    c = scale(c, 1.0 + w.fibreStrength * fibre);

    // Pores sit in the early wood as short dark flecks.
    if (w.poreStrength > 0) {
        double pore = n.at(u * 1.6 + 40.0, v * 0.16 - 20.0);
        double inEarly = 1 - smoothstep(0.15, 0.5, f);
        c = scale(c, 1.0 - w.poreStrength * smoothstep(0.35, 0.75, pore) * inEarly);
    }

    // Broad streaks of colour along the grain.
    double streak = n.fractal(u / 26.0 + 300.0, v / 500.0, 3);
    c = mix(c, w.streak, smoothstep(-0.1, 0.7, streak) * w.streakStrength);

    // Gentle light and shade over the square, as on an oiled surface.
    double sheen = n.fractal(u / 120.0 - 77.0, v / 120.0 + 13.0, 2);
    return scale(c, 1.0 + 0.035 * sheen);
}

const Stone lightStone { { 228, 225, 216 }, { 206, 205, 201 }, { 140, 142, 150 }, 0.6, 0.4, 0.7 };
const Stone darkStone { { 84, 102, 100 }, { 58, 74, 74 }, { 168, 182, 174 }, 0.7, 0.5, 2.2 };

// The first board: maple and walnut, fine and calm grain.
const Wood maple { { 234, 203, 156 }, { 206, 164, 112 }, { 222, 182, 130 }, 12.0, 0.55, 5.0, 0.035, 0.0, 0.35 };
const Wood walnut { { 132, 90, 58 }, { 80, 50, 32 }, { 74, 48, 36 }, 10.0, 0.7, 9.0, 0.06, 0.0, 0.6 };
// The second board: ash with bold rings and open pores, and reddish rosewood.
const Wood ash { { 238, 220, 182 }, { 190, 150, 102 }, { 226, 204, 160 }, 17.0, 0.75, 9.0, 0.035, 0.12, 0.3 };
const Wood rosewood { { 150, 70, 44 }, { 92, 38, 24 }, { 70, 30, 24 }, 12.0, 0.65, 9.0, 0.06, 0.08, 0.5 };

}

QImage drawSquareTexture(const ImageSpec& spec)
{
    const int w = spec.width, h = spec.height;
    QImage image(w, h, QImage::Format_ARGB32);

    // Every square has its own seed, so changing one leaves the others alone.
    uint32_t seed = 1000 + 100 * static_cast<uint32_t>(spec.board) + 10 * (spec.dark ? 1 : 0) + spec.variant;
    Noise noise(seed);

    if (spec.board == BoardStyle::STONE) {
        const Stone& s = spec.dark ? darkStone : lightStone;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, toRgb(stonePixel(s, noise, x + 0.5, y + 0.5)));
        return image;
    }

    const Wood& wood = spec.board == BoardStyle::WOOD1 ? (spec.dark ? walnut : maple) : (spec.dark ? rosewood : ash);
    SeededRandom random(seed * 7919u);
    Cut cut;
    cut.axis = random.between(-0.6 * w, 1.6 * w);
    cut.depth = random.between(5.0, 70.0);
    cut.tilt = random.between(-0.35, 0.35);
    cut.offsetX = random.between(0.0, 500.0);
    cut.offsetY = random.between(0.0, 500.0);
    // Two samples per pixel along each axis keep the fine rings smooth.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Colour sum { 0, 0, 0 };
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    Colour c = woodPixel(wood, cut, noise, x + 0.25 + 0.5 * sx, y + 0.25 + 0.5 * sy);
                    sum = { sum.r + c.r, sum.g + c.g, sum.b + c.b };
                }
            image.setPixel(x, y, toRgb(scale(sum, 0.25)));
        }
    }
    return image;
}
