#pragma once

#include <span>

// The deviation of a spectrum's noise, estimated from the differences of neighbouring elements,
// which its lines and slopes hardly move: the median difference over that of normal noise.
// 0 for fewer than two values.
double noiseOfNeighbours(std::span<const double> values);

// Pure noise over thousands of elements reaches about 4 deviations at its highest: light stands
// above this many.
inline constexpr double NoiseDeviations = 6;

// Whether some element stands above the spectrum's baseline (its median) by more than pure noise
// reaches (NoiseDeviations), and by at least `least`.
bool standsAboveNoise(std::span<const double> values, double least);
