#pragma once

#include "webcam/SpectrumBand.h"

#include <optional>
#include <string>
#include <string_view>

// The webcam module's configuration, read from its environment variables when the server is
// created. A bad value is never replaced by a default: it is kept as `error`, and the server
// fails every operation with that text. An unset or empty variable keeps its default.
struct WebcamSettings {
    // A GStreamer pipeline description of raw video, used in place of the cameras; empty: the
    // cameras.
    std::string source;
    // The rows summed into a scan; empty: found in the first frame with light in it.
    std::optional<RowBand> rows;
    std::string error; // non-empty: the refused variable and why

    static WebcamSettings fromEnvironment();
};

inline constexpr const char* SourceVariable = "HALVANE_WEBCAM_SOURCE";
inline constexpr const char* RowsVariable = "HALVANE_WEBCAM_ROWS";
inline constexpr int MaxRowNumber = 65535;

// "FIRST-LAST": two whole numbers from 0 to MaxRowNumber, FIRST not above LAST; empty otherwise.
std::optional<RowBand> parseRowBand(std::string_view text);
