#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The spectrum's band in a webcam frame and the scan made from it: the band's rows summed per
// column, all three colours, so a scan has one element per column of the frame.

// One video frame in 8-bit RGB, row after row with no padding.
struct RgbFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 3 bytes
};

// Rows first..last of a frame, counted from 0 at the top.
struct RowBand {
    int first = 0;
    int last = 0;

    int rows() const { return last - first + 1; }
    bool operator==(const RowBand&) const = default;
};

// The most one pixel adds to a scan element: its three colours at 255.
inline constexpr std::int32_t PixelFullScale = 3 * 255;

// Each row's three colours summed over every column.
std::vector<std::int64_t> rowTotals(const RgbFrame& frame);

// The bright horizontal stripe: the rows around the brightest row that rise above the background
// (the lower quartile of the rows) by at least half as much as the brightest does. Empty when the
// frame has no light in it: the brightest row stands out by no more than ten times the rows'
// noise, or by less than two white pixels' worth (a hot pixel is no light).
std::optional<RowBand> findBand(const RgbFrame& frame);

// The scan of a frame: element x is the sum of R+G+B over the band's rows in column x. `scan`
// holds one element per column; the band lies within the frame.
void sumBand(const RgbFrame& frame, RowBand band, std::span<std::int32_t> scan);

// The bits a scan of `rows` rows needs: the smallest b with 2^b - 1 >= rows * PixelFullScale.
int bandResolution(int rows);
