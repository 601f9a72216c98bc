#include "tcd1304/SerialPorts.h"
#include "support/Tcd1304Emulator.h"
#include "tcd1304/Tcd1304Server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct ListCase {
    const char* name;
    const char* text;
    std::vector<SerialPort> ports;
};

class PortList : public testing::TestWithParam<ListCase> {};

TEST_P(PortList, ReadsPathsWithTheirBaudRateOrTheDefault) {
    EXPECT_EQ(parsePortList(GetParam().text), GetParam().ports);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortList,
    testing::Values(ListCase{"Unset", "", {}},
                    ListCase{"One", "/dev/ttyACM0", {{"/dev/ttyACM0", 115200}}},
                    ListCase{"WithBaud", "/dev/ttyUSB0@921600", {{"/dev/ttyUSB0", 921600}}},
                    ListCase{"SeveralSpacedAndEmpty",
                             " /dev/ttyACM0 ,,/dev/ttyACM1@230400, ",
                             {{"/dev/ttyACM0", 115200}, {"/dev/ttyACM1", 230400}}},
                    ListCase{"BlanksAroundPathAndBaud",
                             "/dev/pts/9 @115200, /dev/ttyACM1 @ 921600 ",
                             {{"/dev/pts/9", 115200}, {"/dev/ttyACM1", 921600}}},
                    ListCase{
                        "RepeatedOnce", "/dev/ttyACM0,/dev/ttyACM0", {{"/dev/ttyACM0", 115200}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

struct BadListCase {
    const char* name;
    const char* text;
    const char* message;
};

class BadPortList : public testing::TestWithParam<BadListCase> {};

TEST_P(BadPortList, IsRefusedNamingTheVariableAndTheEntry) {
    try {
        parsePortList(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, std::string(GetParam().message).size()),
                  GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPortList,
    testing::Values(
        BadListCase{"RelativePath", "/dev/ttyACM0,ttyACM1",
                    "HALVANE_SERIAL_PORTS: 'ttyACM1' does not start with an absolute path"},
        BadListCase{"NoPath", "@115200", "HALVANE_SERIAL_PORTS: '@115200' does not start"},
        BadListCase{"UnknownBaud", "/dev/ttyACM0@115201",
                    "HALVANE_SERIAL_PORTS: '/dev/ttyACM0@115201' has no baud rate the serial "
                    "port knows after '@' (9600, 19200"},
        BadListCase{"NotANumber", "/dev/ttyACM0@1e6", "HALVANE_SERIAL_PORTS: '/dev/ttyACM0@1e6'"},
        BadListCase{"EmptyBaud", "/dev/ttyACM0@", "HALVANE_SERIAL_PORTS: '/dev/ttyACM0@'"}),
    [](const testing::TestParamInfo<BadListCase>& info) { return info.param.name; });

// A by-id folder in a temporary folder: links to files standing for the ports.
class ByIdFolder : public testing::Test {
protected:
    QTemporaryDir folder;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("by-id"));
    }
    std::string port(const char* name) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName().toStdString();
    }
    void link(const std::string& target, const char* name) {
        ASSERT_TRUE(QFile::link(QString::fromStdString(target), folder.filePath("by-id/") + name));
    }
    std::string byId() const { return folder.filePath("by-id").toStdString(); }
};

TEST_F(ByIdFolder, OnlyTheLinksOfPluggedInStLinkPortsAreRecognised) {
    const std::string acm0 = port("ttyACM0");
    const std::string acm1 = port("ttyACM1");
    const std::string usb0 = port("ttyUSB0");
    link(acm1, "usb-STMicroelectronics_STM32_STLink_066EFF555051897267184621-if02");
    link(acm0, "usb-STMicroelectronics_STM32_STLink_0670FF484957847167071621-if02");
    link(usb0, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    link(folder.filePath("gone").toStdString(), "usb-STMicroelectronics_STM32_STLink_0000-if02");
    const std::vector<SerialPort> expected{
        {byId() + "/usb-STMicroelectronics_STM32_STLink_066EFF555051897267184621-if02", 115200},
        {byId() + "/usb-STMicroelectronics_STM32_STLink_0670FF484957847167071621-if02", 115200}};
    EXPECT_EQ(stLinkPorts(byId()), expected) << "in name order, unplugged boards left out";
    EXPECT_TRUE(stLinkPorts(folder.filePath("none").toStdString()).empty());
}

TEST_F(ByIdFolder, AServerListsNamedPortsFirstAndAnStLinkPortOnlyOnceByItsNode) {
    const std::string acm0 = port("ttyACM0");
    const std::string acm1 = port("ttyACM1");
    link(acm0, "usb-STMicroelectronics_STM32_STLink_A-if02");
    link(acm1, "usb-STMicroelectronics_STM32_STLink_B-if02");
    Tcd1304Server server(
        folder.filePath("by-id/usb-STMicroelectronics_STM32_STLink_B-if02").toStdString() +
            "@460800",
        byId());
    std::vector<std::wstring> list;
    ASSERT_TRUE(server.GetDeviceList(list).ok);
    const auto name = [](const std::string& path) {
        const std::string text = "TCD1304 on " + path;
        return std::wstring(text.begin(), text.end());
    };
    const std::vector<std::wstring> expected{
        name(folder.filePath("by-id/usb-STMicroelectronics_STM32_STLink_B-if02").toStdString()),
        name(acm0)};
    EXPECT_EQ(list, expected);
}

// The emulated board behind an ST-Link link: named by its node, and reached through the link
// again when it comes back under another node.
TEST_F(ByIdFolder, AnStLinkBoardIsNamedByItsNodeAndReachedThroughItsLinkAgain) {
    auto board = std::make_unique<Tcd1304Emulator>(4'000'000);
    const char* linkName = "usb-STMicroelectronics_STM32_STLink_066E-if02";
    link(board->path(), linkName);
    Tcd1304Server server("", byId());
    std::vector<std::wstring> list;
    ASSERT_TRUE(server.GetDeviceList(list).ok);
    const std::string shown = "TCD1304 on " + board->path();
    ASSERT_EQ(list, std::vector<std::wstring>{std::wstring(shown.begin(), shown.end())});
    const std::wstring name = list[0];
    std::int32_t resolution = 0, pixels = 0, clock = 0;
    ASSERT_TRUE(server.OpenDevice(name, resolution, pixels, clock).ok);
    ASSERT_TRUE(server.SetIntegrationTime(name, 1).ok);
    ASSERT_TRUE(server.Measure(name).ok);

    auto second = std::make_unique<Tcd1304Emulator>(4'000'000);
    board->disappear();
    EXPECT_FALSE(server.Measure(name).ok);
    ASSERT_TRUE(QFile::remove(folder.filePath("by-id/") + linkName));
    link(second->path(), linkName);
    const ServerStatus again = server.Measure(name);
    EXPECT_TRUE(again.ok) << std::string(again.description.begin(), again.description.end());
    EXPECT_EQ(second->frames().size(), 1u);
}

} // namespace
