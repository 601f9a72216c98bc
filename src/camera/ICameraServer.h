#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The camera server's operations, in the order and with the arguments the program relies on.
// Every operation reports success or the server's own description of the failure; the camera
// layer (Camera) turns a failure into a CameraServerError. A success may carry a description too:
// a notice for the user, given once (a setting the device cannot apply, say), which the program
// shows and goes on.

struct ServerStatus {
    bool ok = true;
    std::wstring description;

    static ServerStatus success() { return {}; }
    static ServerStatus failure(std::wstring text) { return {false, std::move(text)}; }
};

// A block of counts that carries its own shape, so that a reply of the wrong shape (one
// dimension, too few rows or columns, empty) is representable and can be detected.
// Values are stored row after row: element [row][column] is values[row * shape[1] + column].
struct CountArray {
    std::vector<std::size_t> shape;
    std::vector<std::int32_t> values;

    std::size_t dimensions() const { return shape.size(); }
    std::size_t rows() const { return shape.size() == 2 ? shape[0] : 0; }
    std::size_t columns() const { return shape.size() == 2 ? shape[1] : 0; }

    static CountArray matrix(std::size_t rows, std::size_t columns) {
        return {{rows, columns}, std::vector<std::int32_t>(rows * columns, 0)};
    }
};

// How a device's scan holds its channels. A module that says NotReported leaves it to the
// program's build, as a module of interface version 1 does.
enum class ScanLayout : std::int32_t {
    NotReported = 0,
    // One channel: element k is pixel k.
    Single = 1,
    // Two channels, the halves of one detector: element 2j is channel 1 pixel j, element 2j+1 is
    // channel 2 pixel j, which is detector pixel P-1-j.
    Halves = 2,
    // Two channels over the same range, P/2 pixels each: element 2j is channel 1 pixel j,
    // element P-1-2j is channel 2 pixel j.
    Dual = 3,
};

class ICameraServer {
public:
    virtual ~ICameraServer() = default;

    virtual ServerStatus GetDeviceList(std::vector<std::wstring>& list) = 0;
    virtual ServerStatus SetAveraging(const std::wstring& name, std::int32_t count) = 0;
    virtual ServerStatus SetIntegrationTime(const std::wstring& name,
                                            std::int32_t milliseconds) = 0;
    virtual ServerStatus SetMode(const std::wstring& name, std::int32_t code) = 0;
    virtual ServerStatus Measure(const std::wstring& name) = 0;
    virtual ServerStatus ReadData(const std::wstring& name, std::int32_t zero,
                                  CountArray& data) = 0;
    virtual ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                                    std::int32_t& pixelCount, std::int32_t& clock) = 0;
    virtual ServerStatus CloseDevice(const std::wstring& name) = 0;
    virtual ServerStatus SendCommand(const std::wstring& name, const std::wstring& command,
                                     std::wstring& reply) = 0;
    // Interface version 2. Valid once the device is open.
    virtual ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) = 0;
};
