#pragma once

#include "camera/ICameraServer.h"
#include "devicekit/ModuleDevice.h"
#include "tcd1304/SerialLine.h"
#include "tcd1304/SerialPorts.h"
#include "tcd1304/Tcd1304Protocol.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// One TCD1304 board on a serial port: its settings, its port while open and its last block of
// scans. A port that was lost (the board unplugged) is closed and opened again by the next
// Measure, so a board plugged in again works without a restart.
//
// Averaging N takes N integrations: read-outs the board averaged over up to 15 integrations
// each, and each read-out over c integrations fills c rows with its scan, so the rows sum to the
// N integrations as the program expects.
class Tcd1304Device final : public ModuleDevice {
public:
    Tcd1304Device(std::string name, SerialPort port);
    ~Tcd1304Device() override;

    // Each throws DeviceFailure.
    Opened open() override;
    void close() override;
    void setAveraging(std::int32_t count) override;
    void setIntegrationTime(std::int32_t milliseconds) override;
    void setMode(std::int32_t code) override;
    void measure() override;
    void checkOpen() const override;

    const SerialPort& port() const { return port_; }

private:
    void openLine();
    // One read-out the board averaged over `averaged` integrations, its pixels turned over.
    std::vector<std::int32_t> readout(std::int32_t averaged);

    SerialPort port_;
    std::int32_t averaging_ = 1;
    std::int32_t integrationMs_ = 1;
    bool opened_ = false;
    std::unique_ptr<SerialLine> line_;
    // The last reply ended on a frame's last byte and the port was quiet after it, so the next
    // one starts at a first byte. A port just opened (a board another program left streaming)
    // or a failed reply needs the input drained until it is quiet. Each reply is the last
    // frame's worth that arrived before the port went quiet: the board's answer to the command.
    bool inStep_ = false;
    // The user was told of a board that sent frames unasked since the device was opened.
    bool streamNoticed_ = false;
};
