#pragma once

#include <cstddef>
#include <span>
#include <vector>

// A local maximum and how far it stands out: its height above the higher of the two lowest
// points between it and the nearest higher point on each side (or the data's end where there is
// none).
struct Peak {
    std::size_t index = 0;
    double prominence = 0.0;
};

struct PeakFinderOptions {
    // The least prominence as a fraction of the data's range (maximum - minimum). 5 % stands well
    // clear of a spectrum's noise and of the ripples on a line's flanks, and is still a clear
    // step at the chart's scale.
    double minimumProminence = 0.05;
    std::size_t maximumCount = 20;
};

// The peaks of values, most prominent first (the lower index first among equals). NaN marks a
// gap: a point beside a gap or at either end is no peak, as it is not seen to fall on both
// sides, but the search for higher points and minima runs on across gaps; infinities are gaps. A
// plateau is one peak, at its middle. Flat data has none.
std::vector<Peak> findPeaks(std::span<const double> values, const PeakFinderOptions& options = {});
