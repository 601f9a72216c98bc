#include "tcd1304/Tcd1304Device.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

std::string milliseconds(std::chrono::milliseconds time) {
    return std::to_string(time.count()) + " ms";
}

} // namespace

Tcd1304Device::Tcd1304Device(std::string name, SerialPort port)
    : ModuleDevice(std::move(name)), port_(std::move(port)) {}

Tcd1304Device::~Tcd1304Device() = default;

void Tcd1304Device::checkOpen() const {
    if (!opened_)
        throw DeviceFailure("Device '" + name_ + "' is not open");
}

void Tcd1304Device::openLine() {
    try {
        line_ = std::make_unique<SerialLine>(port_.path, port_.baud);
        inStep_ = false;
    } catch (const SerialLine::OpenError& error) {
        fail(error.what());
    }
}

// Opening writes nothing: the board is first spoken to by a measurement.
Tcd1304Device::Opened Tcd1304Device::open() {
    close();
    openLine();
    opened_ = true;
    streamNoticed_ = false;
    return {tcd1304::AdcBits, std::int32_t(tcd1304::PixelCount)};
}

void Tcd1304Device::close() {
    line_.reset();
    opened_ = false;
    block_.reset();
}

void Tcd1304Device::setAveraging(std::int32_t count) {
    const std::int64_t limit = MaxBlockElements / std::int64_t(tcd1304::PixelCount);
    if (count < 0 || count > limit)
        fail("averaging " + std::to_string(count) + " is outside 0 to " + std::to_string(limit) +
             " for " + std::to_string(tcd1304::PixelCount) + " elements");
    averaging_ = count;
}

void Tcd1304Device::setIntegrationTime(std::int32_t ms) {
    if (ms < 0 || ms > tcd1304::MostIntegrationMs)
        fail("integration time " + std::to_string(ms) + " ms is outside 0 to " +
             std::to_string(tcd1304::MostIntegrationMs) + " ms");
    integrationMs_ = ms;
}

void Tcd1304Device::setMode(std::int32_t code) {
    if (const auto why = modeCodeRefusal(code, "the TCD1304 board's firmware has no trigger input"))
        fail(*why);
}

std::vector<std::int32_t> Tcd1304Device::readout(std::int32_t averaged) {
    const tcd1304::Timing timing = tcd1304::timingFor(integrationMs_);
    const auto patience = tcd1304::patience(timing, averaged, port_.baud);
    const tcd1304::Command command = tcd1304::encode(timing, false, averaged);
    std::vector<std::uint8_t> bytes(tcd1304::FrameBytes);
    SerialLine::Reply reply;
    std::size_t unasked = 0;
    try {
        if (inStep_)
            line_->dropHeldInput();
        else
            unasked = line_->discardInput();
        inStep_ = false;
        const auto sent = Clock::now();
        const auto deadline = sent + patience;
        if (!line_->send(command, deadline))
            fail("the board on " + port_.path + " took no command within " +
                 milliseconds(patience));
        reply = line_->receiveUntilQuiet(bytes, sent + tcd1304::integrationsTime(timing, averaged),
                                         deadline);
    } catch (const SerialLine::Lost& error) {
        line_.reset();
        fail("lost the connection to the board (" + std::string(error.what()) +
             "); plugged in again, the next measurement opens it again");
    }
    const std::size_t got = reply.got;
    if (!reply.quiet)
        fail("the board on " + port_.path + " did not stop sending within " +
             milliseconds(patience) + " (is another program streaming from it?)");
    if (got == 0)
        fail("no answer from the board on " + port_.path + " within " + milliseconds(patience) +
             " (is it a TCD1304 board with the UART firmware, at " + std::to_string(port_.baud) +
             " baud?)");
    if (got < bytes.size())
        fail("a short frame from the board on " + port_.path + ": " + std::to_string(got) + " of " +
             std::to_string(bytes.size()) + " bytes within " + milliseconds(patience));
    try {
        const std::vector<std::uint16_t> frame = tcd1304::decode(bytes);
        std::vector<std::int32_t> pixels(tcd1304::PixelCount);
        tcd1304::turnOver(frame, pixels);
        inStep_ = true;
        // A whole frame's worth or more was a stream, once each time the device is opened.
        if (unasked + reply.surplus >= tcd1304::FrameBytes && !streamNoticed_) {
            streamNoticed_ = true;
            notice("the board on " + port_.path +
                   " sent frames it was not asked for (left streaming by another program?); "
                   "they were dropped and each measurement is its own command's frame");
        }
        return pixels;
    } catch (const tcd1304::FrameError& error) {
        fail("a garbled frame from the board on " + port_.path + ": " + error.what());
    }
}

void Tcd1304Device::measure() {
    checkOpen();
    block_.reset();
    // A port lost since the last measurement (the board unplugged) is opened again.
    if (!line_)
        openLine();
    CountArray block = CountArray::matrix(std::size_t(averaging_), tcd1304::PixelCount);
    std::size_t row = 0;
    while (row < block.rows()) {
        const auto averaged =
            std::int32_t(std::min<std::size_t>(tcd1304::MostBoardAveraging, block.rows() - row));
        const std::vector<std::int32_t> pixels = readout(averaged);
        for (std::int32_t k = 0; k < averaged; ++k, ++row)
            std::copy(pixels.begin(), pixels.end(),
                      block.values.begin() + std::ptrdiff_t(row * tcd1304::PixelCount));
    }
    block_ = std::move(block);
}
