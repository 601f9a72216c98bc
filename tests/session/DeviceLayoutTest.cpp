#include "support/SessionFixture.h"

#include <QFile>

namespace {

using Counts = std::vector<std::int64_t>;

// The fake's scan of 8 elements holds 100 + k at element k.
const Counts InOrder{100, 101, 102, 103, 104, 105, 106, 107};
const Counts AsHalves{100, 102, 104, 106, 101, 103, 105, 107};
const Counts AsDual{100, 102, 104, 106, 107, 105, 103, 101};

struct LayoutCase {
    const char* name;
    BuildKind build;
    ScanLayout layout;
    std::optional<bool> settingsSingle; // line 7 of a settings file, if there is one
    bool single;
    bool halves;
    Counts counts;
};

} // namespace

class DeviceLayout : public SessionFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DeviceLayout, DecidesTheChannelsWhateverTheBuildOrTheSettingsFileSay) {
    const LayoutCase& c = GetParam();
    server->layout = c.layout;
    if (c.settingsSingle)
        writeSettings(usualSettings(8, *c.settingsSingle));
    start(c.build);
    ASSERT_TRUE(session->device().Connected) << errors().join("\n").toStdString();
    EXPECT_EQ(session->deviceLayout(), c.layout);
    EXPECT_EQ(session->singleChannel(), c.single);
    EXPECT_EQ(session->halvesOfOneDetector(), c.halves);
    measureOnce();
    EXPECT_EQ(session->rawCounts(), c.counts);
    EXPECT_EQ(errors(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DeviceLayout,
    ::testing::Values(
        // A device that says nothing keeps each build's own layout.
        LayoutCase{"StandardNotReported", BuildKind::Standard, ScanLayout::NotReported,
                   std::nullopt, false, true, AsHalves},
        LayoutCase{"ThermalNotReported", BuildKind::Thermal, ScanLayout::NotReported, std::nullopt,
                   true, false, InOrder},
        LayoutCase{"ThermalNotReportedTwoChannelsInSettings", BuildKind::Thermal,
                   ScanLayout::NotReported, false, false, false, AsDual},
        // A one-channel camera in the standard build is not split into two false halves.
        LayoutCase{"StandardSingle", BuildKind::Standard, ScanLayout::Single, std::nullopt, true,
                   false, InOrder},
        LayoutCase{"StandardSingleOverSettings", BuildKind::Standard, ScanLayout::Single, false,
                   true, false, InOrder},
        LayoutCase{"StandardDual", BuildKind::Standard, ScanLayout::Dual, true, false, false,
                   AsDual},
        LayoutCase{"ThermalHalves", BuildKind::Thermal, ScanLayout::Halves, std::nullopt, false,
                   true, AsHalves},
        LayoutCase{"ThermalSingleOverSettings", BuildKind::Thermal, ScanLayout::Single, false, true,
                   false, InOrder},
        LayoutCase{"ThermalDual", BuildKind::Thermal, ScanLayout::Dual, true, false, false,
                   AsDual}),
    [](const auto& info) { return std::string(info.param.name); });

class DeviceLayoutCalibration : public SessionFixture {};

// The standard build's calibration makes two channels of halves; a one-channel device keeps one,
// its wavelengths over every pixel.
TEST_F(DeviceLayoutCalibration, ACalibrationFileKeepsTheDevicesOneChannel) {
    const QString calibration = folder.filePath("calibration.ini");
    QFile file(calibration);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("400\r\n1\r\n0\r\n0\r\n900\r\n-1\r\n0\r\n0\r\n");
    file.close();
    DeviceProperties settings = usualSettings(8);
    settings.CalibrationFileName = calibration;
    writeSettings(settings);
    server->layout = ScanLayout::Single;
    start(BuildKind::Standard);
    EXPECT_EQ(errors(), QStringList());
    EXPECT_TRUE(session->singleChannel());
    EXPECT_DOUBLE_EQ(session->wavelengths().WavelengthMin, 400);
    EXPECT_DOUBLE_EQ(session->wavelengths().WavelengthMax, 407);
    EXPECT_DOUBLE_EQ(session->wavelengths().Ch1Wavelengths[7], 407);
}

TEST_F(DeviceLayoutCalibration, ALayoutThisProgramDoesNotKnowLeavesTheDeviceUnused) {
    server->layout = static_cast<ScanLayout>(7);
    start(BuildKind::Standard);
    EXPECT_FALSE(session->device().Connected);
    EXPECT_EQ(errors(), QStringList{"The device reports a scan layout this program does not know "
                                    "(7). The device is not used."});
}

TEST_F(DeviceLayoutCalibration, AFailingLayoutQueryIsTheDevicesError) {
    server->failOn("GetScanLayout", FakeCameraServer::Shared::EveryCall, L"Layout unreadable");
    start(BuildKind::Standard);
    EXPECT_FALSE(session->device().Connected);
    EXPECT_EQ(errors(), QStringList{"Layout unreadable"});
}
