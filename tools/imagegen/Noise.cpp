/*
 * Turns a seed into repeatable noise and random numbers. The Noise constructor fills a shuffled
 * table and 256 unit gradients; at() blends the gradients of the four surrounding lattice corners,
 * and fractal() and turbulence() sum at() over several scales. SeededRandom is independent of
 * these tables.
 */
#include "Noise.h"

#include <cmath>
#include <random>

namespace {

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without visible seams.
double fade(double t)
{
    return t * t * t * (t * (t * 6 - 15) + 10);
}

}

Noise::Noise(uint32_t seed)
{
    std::mt19937 engine(seed);
    for (int i = 0; i < 256; ++i)
        permutation[i] = static_cast<uint8_t>(i);
    for (int i = 255; i > 0; --i) {
        int j = static_cast<int>(engine() % static_cast<uint32_t>(i + 1));
        std::swap(permutation[i], permutation[j]);
    }
    // The second copy lets at() add a table value and a coordinate, up to 510, without wrapping.
    for (int i = 0; i < 256; ++i)
        permutation[256 + i] = permutation[i];
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i) {
        double angle = 2 * pi * (engine() / 4294967296.0);
        gradientX[i] = std::cos(angle);
        gradientY[i] = std::sin(angle);
    }
}

double Noise::at(double x, double y) const
{
    // Rounding down also keeps negative input right: x = -0.25 gives cell 255 and dx = 0.75. The
    // pattern repeats after 256 cells.
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx) & 255, iy = static_cast<int>(fy) & 255;
    double dx = x - fx, dy = y - fy;
    auto corner = [&](int cx, int cy, double ox, double oy) {
        int g = permutation[permutation[(ix + cx) & 255] + ((iy + cy) & 255)];
        return gradientX[g] * ox + gradientY[g] * oy;
    };
    double u = fade(dx), v = fade(dy);
    double a = corner(0, 0, dx, dy) + u * (corner(1, 0, dx - 1, dy) - corner(0, 0, dx, dy));
    double b = corner(0, 1, dx, dy - 1) + u * (corner(1, 1, dx - 1, dy - 1) - corner(0, 1, dx, dy - 1));
    // Gradient noise of unit gradients stays within about +-0.7; stretch it to +-1.
    return 1.4 * (a + v * (b - a));
}

double Noise::fractal(double x, double y, int octaves) const
{
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is shifted so that lattice points do not line up.
        sum += amplitude * at(x + 17.3 * i, y - 9.1 * i);
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    // Dividing by the summed weights, 1.75 for three octaves, keeps the range; octaves must be at
    // least 1, or this is 0 / 0.
    return sum / norm;
}

double Noise::turbulence(double x, double y, int octaves) const
{
    double sum = 0, amplitude = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Taking the magnitude per octave, before summing, leaves creases where the noise crosses
        // zero.
        sum += amplitude * std::fabs(at(x + 17.3 * i, y - 9.1 * i));
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

SeededRandom::SeededRandom(uint32_t seed)
    : state(0x9E3779B97F4A7C15ULL ^ seed)
{
}

double SeededRandom::next()
{
    // splitmix64: a short, well-mixed sequence from any seed.
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits, scaled by 2^-53, fit a double exactly and stay below 1.
    return (z >> 11) * (1.0 / 9007199254740992.0);
}
