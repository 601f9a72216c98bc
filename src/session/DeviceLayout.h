#pragma once

#include "base/BuildKind.h"
#include "camera/ICameraServer.h"

#include <optional>

// What a device's own scan layout makes of the program's channels: the build whose layout the
// scans have (the standard build's halves, or the thermal build's one channel or two of the same
// range) and whether there is one channel. A device that reports none leaves both to the build.
struct ChannelLayout {
    BuildKind layoutKind;
    std::optional<bool> singleChannel;
};

ChannelLayout channelLayoutOf(ScanLayout layout, BuildKind build);

// Whether a module's answer is one of the layouts this program knows.
bool isKnownLayout(ScanLayout layout);
