#pragma once

#include <array>
#include <cstdint>

// Seeded two-dimensional gradient noise. The lattice comes from a fixed seed
// through plain arithmetic on the engine's output, so a seed gives the same
// values with every standard library.
class Noise {
public:
    explicit Noise(uint32_t seed);

    // Smooth noise in about [-1, 1], one lattice cell per unit.
    double at(double x, double y) const;
    // Octaves of noise, each twice as fine and half as strong, scaled to about [-1, 1].
    double fractal(double x, double y, int octaves) const;
    // Octaves of the noise's magnitude: billowy, in about [0, 1].
    double turbulence(double x, double y, int octaves) const;

private:
    std::array<uint8_t, 512> permutation;
    std::array<double, 256> gradientX;
    std::array<double, 256> gradientY;
};

// A stream of numbers from a fixed seed for scattering details.
class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed);
    // Uniform in [0, 1).
    double next();
    // Uniform in [low, high).
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    uint64_t state;
};
