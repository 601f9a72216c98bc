#pragma once

#include <cstddef>
#include <span>
#include <vector>

// Per-channel transforms of a spectrum's values; a caller with two channels calls them for each.
//
// NaN stands for a gap: a point whose value does not exist. Whoever writes or draws the values
// leaves a gap out (an empty CSV field; no point in a JCAMP-DX XYPOINTS table, whose NPOINTS counts
// the points written; no point on the chart), and never shows it as a number.

// Absorbance A = -log10(T / 100) of each transmittance T in percent. T <= 0 and non-finite T have
// no absorbance and give NaN, never an infinity.
std::vector<double> absorbanceOf(std::span<const double> percent);

// Centred moving average over n points (n odd, at least 1; throws std::invalid_argument
// otherwise). Near the ends the window shrinks to the points that exist, so the length is kept and
// no value beyond the ends is assumed. A gap stays a gap and is left out of its neighbours'
// averages, so it reaches no further than their windows. O(size) whatever n is.
std::vector<double> movingAverage(std::span<const double> values, std::size_t n);

// The window lengths the program offers: 3, 5, 9, 15 and 25 points.
bool isOfferedSmoothing(long long n);

// What the written values are made of, per channel: absorbance first, then the moving average.
struct ValueTransform {
    bool absorbance = false;
    // Points of the moving average; 1: none.
    std::size_t smoothing = 1;
};

// The values laid out as the chart takes them (channel 1 from 0, each next channel
// channelLength further on), transformed channel by channel; values after the channels are
// copied as they are. Throws std::invalid_argument when the channels do not fit in the values.
std::vector<double> transformedChannels(std::span<const double> values, std::size_t channels,
                                        std::size_t channelLength, const ValueTransform& transform);
