#pragma once

#include "camera/CoCameraServer.h"
#include "support/ClearedEnvironment.h"
#include "support/Tcd1304Emulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

inline const char* const Tcd1304ModulePath = HALVANE_BIN_DIR "/halvane-tcd1304.so";

// A status text for a test's message; the module's texts here are ASCII.
inline std::string text(const std::wstring& wide) {
    return std::string(wide.begin(), wide.end());
}

inline std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// What a frame should become: the rounded mean of elements 16 to 28 (the light-shielded ones)
// less each of the 3648 pixels that follow the 32 leading elements.
inline std::vector<std::int32_t> turnedOver(const std::vector<std::uint16_t>& frame) {
    double shielded = 0;
    for (std::size_t k = 16; k <= 28; ++k)
        shielded += frame[k];
    const auto dark = std::int32_t(std::lround(shielded / 13.0));
    std::vector<std::int32_t> counts;
    for (std::size_t p = 0; p < 3648; ++p)
        counts.push_back(dark - std::int32_t(frame[32 + p]));
    return counts;
}

// The real module, loaded as the programs load it, on an emulated board at a fast baud rate
// (the wire's pace scales with it). HALVANE_SERIAL_PORTS names the board's port for each test
// and is put back after it.
class Tcd1304Module : public testing::Test {
protected:
    static constexpr int Baud = 4'000'000;
    std::unique_ptr<Tcd1304Emulator> board = std::make_unique<Tcd1304Emulator>(Baud);

    void SetUp() override {
        environment_.emplace(std::array{"HALVANE_SERIAL_PORTS"});
        usePort(board->path());
    }
    void TearDown() override { environment_.reset(); }

    static void usePort(const std::string& path) {
        setenv("HALVANE_SERIAL_PORTS", (path + "@" + std::to_string(Baud)).c_str(), 1);
    }

    std::wstring device() const { return wide("TCD1304 on " + board->path()); }

    static std::unique_ptr<ICameraServer> load() {
        return CoCameraServer::CreateFrom(Tcd1304ModulePath);
    }

    struct Opened {
        ServerStatus status;
        std::int32_t resolution = 0;
        std::int32_t pixels = 0;
        std::int32_t clock = 0;
    };
    static Opened open(ICameraServer& server, const std::wstring& name) {
        Opened opened;
        opened.status = server.OpenDevice(name, opened.resolution, opened.pixels, opened.clock);
        return opened;
    }

    // One measurement and its block; an empty block when a call fails, with the failure kept.
    static CountArray measure(ICameraServer& server, const std::wstring& name, std::int32_t ms,
                              std::int32_t averaging, ServerStatus* failure = nullptr) {
        ServerStatus status = server.SetIntegrationTime(name, ms);
        if (status.ok)
            status = server.SetAveraging(name, averaging);
        if (status.ok)
            status = server.Measure(name);
        CountArray block;
        if (status.ok)
            status = server.ReadData(name, 0, block);
        if (failure)
            *failure = status;
        else
            EXPECT_TRUE(status.ok) << text(status.description);
        return block;
    }

    static std::vector<std::int32_t> scan(const CountArray& block, std::size_t row) {
        const auto start = block.values.begin() + std::ptrdiff_t(row * block.columns());
        return {start, start + std::ptrdiff_t(block.columns())};
    }

private:
    std::optional<ClearedEnvironment> environment_;
};

// The module fixture's emulated board and variables, held by an engine or a window fixture: the
// board's port named, and the module the programs load named as their only camera server.
class EmulatedBoard : public Tcd1304Module {
public:
    using Tcd1304Module::board;
    using Tcd1304Module::device;

    void SetUp() override {
        Tcd1304Module::SetUp();
        server_.emplace(std::array{"HALVANE_CAMERA_SERVER"});
        setenv("HALVANE_CAMERA_SERVER", Tcd1304ModulePath, 1);
    }
    void TearDown() override {
        server_.reset();
        Tcd1304Module::TearDown();
    }

    // The port reached through a link, as /dev/serial/by-id reaches a board, so the board
    // plugged in again is behind the same name.
    void reachThrough(const std::string& link) {
        link_ = link;
        relink();
        usePort(link);
    }
    std::wstring linkedDevice() const { return wide("TCD1304 on " + link_); }

    // The board plugged in again after it disappeared: a new pseudo-terminal behind the link.
    void plugInAgain() {
        board = std::make_unique<Tcd1304Emulator>(Baud);
        relink();
    }

private:
    void TestBody() override {}
    void relink() {
        std::remove(link_.c_str());
        ASSERT_EQ(symlink(board->path().c_str(), link_.c_str()), 0) << link_;
    }

    std::optional<ClearedEnvironment> server_;
    std::string link_;
};
