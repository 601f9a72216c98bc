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
    // next reply starts at a frame's first byte. Returns how many bytes arrived and were dropped.
    std::size_t discardInput();
    // Drops only what the port holds now, without waiting.
    void dropHeldInput();
    // Returns false when the deadline passed before every byte left.
    bool send(std::span<const std::uint8_t> bytes, Deadline deadline);
    struct Reply {
        std::size_t got = 0;     // bytes in `into`, at most its size
        std::size_t surplus = 0; // bytes that arrived before them and were dropped
        bool quiet = true;       // false when bytes still arrived at the deadline
    };
    // Receives until `into` is filled and the port has then been quiet for a moment after
    // `notBefore` (before which the reply cannot be over), or until the deadline; `into` holds
    // the last bytes that arrived, so a reply that follows bytes nobody asked for (a frame in
    // flight from a board left streaming) ends where it should.
    Reply receiveUntilQuiet(std::span<std::uint8_t> into, Deadline notBefore, Deadline deadline);

private:
    [[noreturn]] void lost(int error) const;
    // Waits for `events` until the deadline; false when it passed.
    bool await(short events, Deadline deadline);

    std::string path_;
    int fd_ = -1;
};
