#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

// A serial port opened exclusively in raw mode, 8N1 at a fixed baud rate. Every transfer has a
// deadline; nothing blocks.
class SerialLine {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // The port could not be opened; the text says why.
    class OpenError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // The port hung up or failed a transfer (a board unplugged); the line is of no further use.
    class Lost : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    SerialLine(const std::string& path, std::int32_t baud);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Drops what the port holds and what arrives until it has been quiet for a moment, so the
    // next reply starts at a frame's first byte.
    void discardInput();
    // Drops only what the port holds now, without waiting.
    void dropHeldInput();
    // Returns false when the deadline passed before every byte left.
    bool send(std::span<const std::uint8_t> bytes, Deadline deadline);
    // Fills `into` or stops at the deadline; returns how many bytes arrived.
    std::size_t receive(std::span<std::uint8_t> into, Deadline deadline);

private:
    [[noreturn]] void lost(int error) const;
    // Waits for `events` until the deadline; false when it passed.
    bool await(short events, Deadline deadline);

    std::string path_;
    int fd_ = -1;
};
