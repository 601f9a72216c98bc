#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// What a webcam behind a diffraction grating films when it looks at a lamp, written as a raw RGB
// video file: a dim background, a band of rows holding the lamp's lines (Gaussians across the
// columns, each line in its own colour) and 8-bit noise that differs from frame to frame. A
// GStreamer source plays the file through rawvideoparse.

struct LampLine {
    double column;                // the line's centre
    double peak;                  // levels above the background at the centre, at full colour
    std::array<double, 3> colour; // its share of red, green and blue
};

using VideoFrame = std::vector<std::uint8_t>; // RGB, row after row

struct SyntheticVideo {
    // A multiple of 4, so rawvideoparse's rows (padded to 4 bytes) are the file's rows.
    int width = 96;
    int height = 40;
    int bandFirst = 14;
    int bandLast = 21;
    std::vector<LampLine> lines{
        {12.0, 180, {0.3, 0.2, 1.0}}, {40.5, 220, {0.1, 1.0, 0.3}}, {71.25, 150, {1.0, 0.5, 0.1}}};
    double lineWidth = 1.6; // the Gaussians' standard deviation in pixels
    int background = 12;
    int noise = 3; // each colour of each pixel is off by up to this many levels either way
    unsigned seed = 5;

    // Frame `index`; the lamp is off in a dark frame.
    VideoFrame frame(int index, bool lit = true) const {
        std::mt19937 random(seed * 7919u + unsigned(index));
        std::uniform_int_distribution<int> jitter(-noise, noise);
        VideoFrame pixels(std::size_t(width) * std::size_t(height) * 3);
        auto pixel = pixels.begin();
        for (int y = 0; y < height; ++y) {
            const bool inBand = lit && y >= bandFirst && y <= bandLast;
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    double level = background;
                    if (inBand)
                        level += lampLevel(x, c);
                    const long value = std::lround(level) + jitter(random);
                    *pixel++ = std::uint8_t(std::clamp(value, 0L, 255L));
                }
            }
        }
        return pixels;
    }

    // The lamp's light at column x in colour c.
    double lampLevel(int x, int c) const {
        double level = 0;
        for (const LampLine& line : lines) {
            const double offset = (x - line.column) / lineWidth;
            level += line.peak * line.colour[std::size_t(c)] * std::exp(-0.5 * offset * offset);
        }
        return level;
    }

    // Writes `count` frames, the lamp off in the first `dark` of them, and returns them.
    std::vector<VideoFrame> write(const std::string& path, int count, int dark = 0) const {
        if (width % 4 != 0)
            throw std::invalid_argument("the width must be a multiple of 4");
        std::vector<VideoFrame> frames;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            frames.push_back(frame(i, i >= dark));
            out.write(reinterpret_cast<const char*>(frames.back().data()),
                      std::streamsize(frames.back().size()));
        }
        if (!out.flush())
            throw std::runtime_error("cannot write " + path);
        return frames;
    }

    // The raw video parsing that follows a source of this video's bytes, 30 frames a second.
    std::string parse() const {
        return "rawvideoparse width=" + std::to_string(width) +
               " height=" + std::to_string(height) + " format=rgb framerate=30/1";
    }

    // A GStreamer source description that plays the file.
    std::string source(const std::string& path) const {
        return "filesrc location=\"" + path + "\" ! " + parse();
    }

    // Element x: the three colours summed over rows first..last in column x.
    std::vector<std::int32_t> bandSums(const VideoFrame& frame, int first, int last) const {
        std::vector<std::int32_t> sums(std::size_t(width), 0);
        for (int y = first; y <= last; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[std::size_t(x)] += frame[(std::size_t(y) * width + x) * 3 + c];
        return sums;
    }
    std::vector<std::int32_t> bandSums(const VideoFrame& frame) const {
        return bandSums(frame, bandFirst, bandLast);
    }
};
