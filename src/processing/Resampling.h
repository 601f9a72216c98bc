#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A spectrum moved from the calibration's wavelengths, which a cubic spaces unevenly, onto an
// even grid of wavelengths, as programs that take only evenly spaced points want it.

// The steps offered, in nm: finer than any detector resolves, coarser than any spectrum is wide.
inline constexpr double MinResamplingStep = 0.001;
inline constexpr double MaxResamplingStep = 100.0;
// The most grid points a channel is given; more would be a step far finer than the offered ones.
inline constexpr std::int64_t MaxResampledPoints = 1000000;

// A finite step from MinResamplingStep to MaxResamplingStep.
bool isResamplingStep(double step);

// Values on a grid: value i lies at x = double(first + i) * step.
struct EvenSamples {
    std::int64_t first = 0;
    double step = 1;
    std::vector<double> values;

    double x(std::size_t i) const { return double(first + std::int64_t(i)) * step; }
};

// Throws std::invalid_argument, its what() a sentence for the user, where x cannot be resampled
// with this step: a step that is not isResamplingStep, an x that is not finite, x that neither
// rise nor fall throughout (no neighbours to interpolate between), or more than
// MaxResampledPoints grid points.
void checkResampling(std::span<const double> x, double step);

// The values at every multiple of step within x's range (from the first multiple at or above the
// lowest x to the last at or below the highest), each linear between the two samples around it;
// a grid point on a sample takes its value. A grid point next to a gap (a value that is not
// finite) is a gap, NaN. x rising or falling; y holds at least as many values as x. Throws as
// checkResampling.
EvenSamples resampledLinear(std::span<const double> x, std::span<const double> y, double step);

// A step about as fine as x's samples: the largest 1, 2 or 5 times a power of ten not above their
// mean spacing, within the offered steps; 1 where x has no spacing.
double suggestedResamplingStep(std::span<const double> x);
