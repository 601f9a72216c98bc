// Reads the input as the display file of a lamp calibration and looks for the lamp's lines in
// what it read. The reader either refuses the text or gives finite values, two channels of one
// length or one; the line finder keeps every peak inside its channel, in order.
#include "FuzzCheck.h"
#include "files/DisplayFile.h"
#include "processing/LampLines.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    TextLines text(buffer, QStringLiteral("the display file"));
    DisplayChannels channels;
    try {
        channels = readDisplayChannels(text, QStringLiteral("the display file"));
    } catch (const std::runtime_error&) {
        return 0;
    }
    FUZZ_CHECK(channels.ch2.empty() || channels.ch2.size() == channels.ch1.size());
    for (const auto* channel : {&channels.ch1, &channels.ch2}) {
        for (double value : *channel)
            FUZZ_CHECK(std::isfinite(value));
        const auto peaks = FindLampPeaks(*channel, 65535);
        double previous = -1;
        for (const LampPeak& peak : peaks) {
            FUZZ_CHECK(peak.centre >= 0 && peak.centre < double(channel->size()));
            FUZZ_CHECK(peak.centre > previous);
            FUZZ_CHECK(std::isfinite(peak.width) && peak.width > 0);
            previous = peak.centre;
        }
    }
    return 0;
}
