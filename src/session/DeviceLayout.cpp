#include "session/DeviceLayout.h"

ChannelLayout channelLayoutOf(ScanLayout layout, BuildKind build) {
    switch (layout) {
    case ScanLayout::Single:
        return {BuildKind::Thermal, true};
    case ScanLayout::Halves:
        return {BuildKind::Standard, false};
    case ScanLayout::Dual:
        return {BuildKind::Thermal, false};
    case ScanLayout::NotReported:
        break;
    }
    return {build, std::nullopt};
}

bool isKnownLayout(ScanLayout layout) {
    return layout >= ScanLayout::NotReported && layout <= ScanLayout::Dual;
}
