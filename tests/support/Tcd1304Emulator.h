#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// A TCD1304 board with its UART firmware, behind a pseudo-terminal: a thread on the master side
// takes 12-byte commands, checks and records each, and answers a valid one with a frame of a
// synthetic lamp spectrum in the board's form (3694 little-endian 12-bit values, the CCD's
// output falling with light), after the board's integrations and at the wire's pace. It can
// also be left streaming, as a continuous command from another program leaves the board, and
// answer each command with more than one frame.
class Tcd1304Emulator {
public:
    using Command = std::array<std::uint8_t, 12>;

    struct Received {
        Command bytes{};
        std::uint32_t sh = 0;
        std::uint32_t icg = 0;
        std::uint8_t continuous = 0;
        std::uint8_t averaged = 0;
        bool valid = false;
    };

    // What the next reply does instead of answering whole.
    enum class Fault { None, Silent, ShortFrame, Garbled };

    struct Line {
        double pixel;
        double height; // counts at 10 ms
        double width;  // standard deviation, pixels
    };
    std::vector<Line> lines;

    static constexpr std::uint16_t ShieldedBase = 3500;
    static constexpr std::uint16_t DummyLevel = 3300;
    static constexpr std::size_t Elements = 3694;

    explicit Tcd1304Emulator(int baud = 4'000'000)
        : Tcd1304Emulator(baud,
                          {{600.0, 2400.0, 3.0}, {1820.5, 1500.0, 4.0}, {3100.25, 900.0, 2.5}}) {}
    // A board that sees these lines instead, set before its thread reads them.
    Tcd1304Emulator(int baud, std::vector<Line> seen) : lines(std::move(seen)), baud_(baud) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        path_ = ptsname(master_);
        // Never blocked by a reader that stopped reading, so it always stops when told.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // The slave held open keeps the master from reading a hangup before the module opens
        // it; raw, so nothing echoes a frame back as a command.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        tcgetattr(slave_, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave_, TCSANOW, &raw);
        thread_ = std::thread([this] { run(); });
    }
    ~Tcd1304Emulator() { disappear(); }
    Tcd1304Emulator(const Tcd1304Emulator&) = delete;
    Tcd1304Emulator& operator=(const Tcd1304Emulator&) = delete;

    const std::string& path() const { return path_; }
    int baud() const { return baud_; }

    // The next command is answered this way; later ones whole again.
    void failNext(Fault fault) {
        std::lock_guard lock(mutex_);
        fault_ = fault;
    }

    // Frames sent one after another without a command, until a command comes; the frame on the
    // wire then is finished before the command is answered. A board that does so even when
    // asked goes on streaming after its answers, as a firmware that never stops.
    void leaveStreaming(bool evenWhenAsked = false) {
        stopsWhenAsked_ = !evenWhenAsked;
        streaming_ = true;
    }
    // Each command is answered with this many frames in a row.
    void answerEachWith(std::size_t frames) {
        std::lock_guard lock(mutex_);
        framesEach_ = frames;
    }

    // The board unplugged: the pseudo-terminal is gone, and so is its slave.
    void disappear() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
        slave_ = master_ = -1;
    }

    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // The frames answered whole, in order.
    std::vector<std::vector<std::uint16_t>> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The last frame each command answered whole was answered with, in order.
    std::vector<std::vector<std::uint16_t>> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    std::size_t streamed() const { return streamed_; }

    // The frame the board gives for SH; the n-th frame's lines are a little brighter than the
    // one before (cycling over four), so each read-out can be told apart.
    std::vector<std::uint16_t> frame(std::uint32_t sh, std::size_t n) const {
        std::vector<std::uint16_t> values(Elements, DummyLevel);
        for (std::size_t k = 16; k <= 28; ++k)
            values[k] = std::uint16_t(ShieldedBase + k % 4);
        const double scale = (double(sh) / 20000.0) * (1.0 + 0.05 * double(n % 4));
        for (std::size_t p = 0; p < 3648; ++p) {
            double light = 0;
            for (const Line& line : lines) {
                const double d = (double(p) - line.pixel) / line.width;
                light += line.height * std::exp(-0.5 * d * d);
            }
            const double level = double(ShieldedBase) + double(p % 7) - std::round(light * scale);
            values[32 + p] = std::uint16_t(std::clamp(level, 0.0, 4095.0));
        }
        return values;
    }

private:
    void run() {
        std::vector<std::uint8_t> pending;
        while (!stop_) {
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, streaming_ ? 0 : 20) <= 0 || !(watched.revents & POLLIN)) {
                if (streaming_)
                    send(bytesOf(frame(StreamSh, streamed_++)));
                continue;
            }
            std::uint8_t buffer[64];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0)
                continue;
            pending.insert(pending.end(), buffer, buffer + got);
            while (pending.size() >= 12) {
                Command bytes{};
                std::copy_n(pending.begin(), 12, bytes.begin());
                pending.erase(pending.begin(), pending.begin() + 12);
                if (stopsWhenAsked_)
                    streaming_ = false;
                answer(check(bytes));
            }
        }
    }

    static std::uint32_t bigEndian(const Command& bytes, std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    }

    Received check(const Command& bytes) {
        Received command{bytes, bigEndian(bytes, 2), bigEndian(bytes, 6), bytes[10], bytes[11]};
        command.valid = bytes[0] == 'E' && bytes[1] == 'R' && command.sh >= 20 &&
                        command.icg >= 14776 && command.icg % command.sh == 0 &&
                        command.continuous == 0 && command.averaged >= 1 && command.averaged <= 15;
        std::lock_guard lock(mutex_);
        received_.push_back(command);
        return command;
    }

    static std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& values) {
        std::vector<std::uint8_t> bytes;
        for (const std::uint16_t value : values) {
            bytes.push_back(std::uint8_t(value & 0xFF));
            bytes.push_back(std::uint8_t(value >> 8));
        }
        return bytes;
    }

    void answer(const Received& command) {
        std::size_t framesEach;
        {
            std::lock_guard lock(mutex_);
            framesEach = framesEach_;
        }
        for (std::size_t k = 0; k < framesEach && !stop_; ++k)
            answerOnce(command, k + 1 == framesEach);
    }

    void answerOnce(const Received& command, bool last) {
        Fault fault;
        std::size_t n;
        {
            std::lock_guard lock(mutex_);
            fault = fault_;
            if (last)
                fault_ = Fault::None;
            n = frames_.size();
        }
        // A board given a command it cannot run does not answer.
        if (!command.valid || fault == Fault::Silent)
            return;
        const std::vector<std::uint16_t> values = frame(command.sh, n);
        std::vector<std::uint8_t> bytes = bytesOf(values);
        if (fault == Fault::ShortFrame)
            bytes.resize(bytes.size() / 2);
        // One stray byte early on: every later value is out of step, and a byte is left over.
        if (fault == Fault::Garbled)
            bytes.insert(bytes.begin() + 101, 0x5A);
        sleepTicks(std::uint64_t(command.icg) * command.averaged);
        // Kept before it leaves: the module may hold the whole frame before the last write
        // returns.
        if (fault == Fault::None) {
            std::lock_guard lock(mutex_);
            frames_.push_back(values);
            if (last)
                answers_.push_back(values);
        }
        send(bytes);
    }

    // Paced against absolute times, so the sleeps' own lateness does not add up.
    void sleepTicks(std::uint64_t ticks) {
        sleepUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(ticks / 2));
    }
    void sleepUntil(std::chrono::steady_clock::time_point end) {
        while (!stop_ && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_until(
                std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(2)));
    }

    void send(const std::vector<std::uint8_t>& bytes) {
        constexpr std::size_t Chunk = 512;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < bytes.size() && !stop_;) {
            const std::size_t length = std::min(Chunk, bytes.size() - at);
            const ssize_t put = ::write(master_, bytes.data() + at, length);
            if (put < 0 && errno == EAGAIN) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (put < 0)
                return;
            at += std::size_t(put);
            // Ten bits a byte on the wire.
            sleepUntil(start + std::chrono::microseconds(std::int64_t(at) * 10'000'000LL / baud_));
        }
    }

    // The timing another program's continuous command asked for: 25 ms, so its frames differ
    // from the answers to the tests' commands.
    static constexpr std::uint32_t StreamSh = 50000;

    int baud_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> streaming_{false};
    std::atomic<bool> stopsWhenAsked_{true};
    std::atomic<std::size_t> streamed_{0};
    std::thread thread_;
    mutable std::mutex mutex_;
    Fault fault_ = Fault::None;
    std::vector<Received> received_;
    std::vector<std::vector<std::uint16_t>> frames_;
    std::vector<std::vector<std::uint16_t>> answers_;
    std::size_t framesEach_ = 1;
};
