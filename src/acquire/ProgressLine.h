#pragma once

#include <QString>

#include <cstdint>

// The progress line on a terminal: a bar of `width` cells and "done/count" measurements, the
// measurement in flight counted by its fraction; without a count (a run until interrupted)
// only the number done.
QString ProgressLine(std::int64_t done, std::int64_t count, double inFlight, int width = 30);
