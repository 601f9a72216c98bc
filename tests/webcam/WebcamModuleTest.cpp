#include "WebcamFixture.h"

#include "support/RealModuleFixtures.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

TEST_F(WebcamModule, ExportsTheInterfaceVersionAndIsNoSimulator) {
    expectRealModuleExports(WebcamModulePath);
}

TEST_F(WebcamModule, ListsTheDescribedSourceAsItsOneDevice) {
    playVideo(6);
    const auto server = load();
    std::vector<std::wstring> list;
    ASSERT_TRUE(server->GetDeviceList(list).ok);
    EXPECT_EQ(list, std::vector<std::wstring>{SourceDevice});
    ScanLayout layout = ScanLayout::NotReported;
    ASSERT_TRUE(server->GetScanLayout(SourceDevice, layout).ok);
    EXPECT_EQ(layout, ScanLayout::Single);

    std::int32_t resolution = 0, pixels = 0, clock = 0;
    const ServerStatus unknown = server->OpenDevice(L"USB Camera", resolution, pixels, clock);
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.description, L"No video capture device is named 'USB Camera'");
    const ServerStatus closed = server->Measure(SourceDevice);
    EXPECT_EQ(closed.description, L"Device '" + SourceDevice + L"' is not open");
}

TEST_F(WebcamModule, ScanIsTheBandOfOneWrittenFrameSummedPerColumn) {
    const auto frames = playVideo(12);
    const auto server = load();
    const Opened opened = open(*server);
    ASSERT_TRUE(opened.status.ok) << text(opened.status.description);
    EXPECT_EQ(opened.pixels, video.width);
    EXPECT_EQ(opened.resolution, 13) << "8 rows of 765 at most: 6120 needs 13 bits";
    ASSERT_TRUE(server->SetIntegrationTime(SourceDevice, 20).ok);
    const CountArray block = measure(*server, 1);
    ASSERT_EQ(block.rows(), 1u);
    ASSERT_EQ(block.columns(), std::size_t(video.width));
    EXPECT_GE(frameOf(scan(block, 0), frames), 0);
    CountArray again;
    ASSERT_TRUE(server->ReadData(SourceDevice, 0, again).ok);
    EXPECT_EQ(again.values, block.values);
    EXPECT_FALSE(server->ReadData(SourceDevice, 1, again).ok);
    ASSERT_TRUE(server->CloseDevice(SourceDevice).ok);
    EXPECT_FALSE(server->ReadData(SourceDevice, 0, again).ok) << "closing discards the block";
}

TEST_F(WebcamModule, AveragingTakesThatManyConsecutiveFrames) {
    const auto frames = playVideo(12);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    const CountArray block = measure(*server, 7);
    ASSERT_EQ(block.rows(), 7u);
    const int first = frameOf(scan(block, 0), frames);
    ASSERT_GE(first, 0);
    for (std::size_t row = 1; row < block.rows(); ++row)
        EXPECT_EQ(frameOf(scan(block, row), frames), (first + int(row)) % 12) << row;

    EXPECT_EQ(measure(*server, 0).rows(), 0u);
    const std::int32_t limit = (1 << 26) / video.width;
    EXPECT_TRUE(server->SetAveraging(SourceDevice, limit).ok);
    const ServerStatus refused = server->SetAveraging(SourceDevice, limit + 1);
    EXPECT_EQ(refused.description, L"Device '" + SourceDevice + L"': averaging " +
                                       std::to_wstring(limit + 1) + L" is outside 0 to " +
                                       std::to_wstring(limit) + L" for 96 elements");
}

// A source without exposure control takes the time and says once, with a success, that it
// cannot apply it; the measurements go on.
TEST_F(WebcamModule, TimeThatCannotBeAppliedIsANoticeWithSuccessOnce) {
    playVideo(4);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    const ServerStatus first = server->SetIntegrationTime(SourceDevice, 20);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.description,
              L"Device '" + SourceDevice +
                  L"': a described video source has no exposure control, so the integration "
                  L"time is not applied; its frames are taken at the source's own exposure");
    const ServerStatus again = server->SetIntegrationTime(SourceDevice, 30);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.description, L"");
    EXPECT_EQ(measure(*server, 2).rows(), 2u);
}

// The file holds 4 frames and is started again at its end: one block runs through it twice
// and more, frame after frame.
TEST_F(WebcamModule, SourceThatEndsIsPlayedAgainFromItsBeginning) {
    const auto frames = playVideo(4);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    for (int block = 0; block < 3; ++block) {
        const CountArray scans = measure(*server, 10);
        ASSERT_EQ(scans.rows(), 10u);
        const int first = frameOf(scan(scans, 0), frames);
        ASSERT_GE(first, 0);
        for (std::size_t row = 1; row < scans.rows(); ++row)
            EXPECT_EQ(frameOf(scan(scans, row), frames), (first + int(row)) % 4) << row;
    }
}

// The lamp comes on after 10 dark frames: the band is found in the first frame with light and
// kept, also for the dark frames when the file starts again.
TEST_F(WebcamModule, BandIsFoundInTheFirstFrameWithLightAndKept) {
    const auto frames = playVideo(20, 10);
    const auto server = load();
    const Opened opened = open(*server);
    ASSERT_TRUE(opened.status.ok) << text(opened.status.description);
    EXPECT_EQ(opened.resolution, 15) << "no band yet: the frame's 40 rows bound it, 30600";
    std::vector<std::wstring> failures;
    const CountArray block = measureUntilItWorks(*server, failures);
    ASSERT_EQ(block.rows(), 1u);
    EXPECT_GE(frameOf(scan(block, 0), frames), 10) << "a frame with the lamp on";
    for (const std::wstring& failure : failures)
        EXPECT_EQ(failure, L"Device '" + SourceDevice +
                               L"': no light in its frame, so the spectrum's band is not known "
                               L"yet; light the spectrometer's slit, or name the band's rows "
                               L"with HALVANE_WEBCAM_ROWS=FIRST-LAST");
    const CountArray later = measure(*server, 30);
    ASSERT_EQ(later.rows(), 30u);
    for (std::size_t row = 0; row < later.rows(); ++row)
        EXPECT_GE(frameOf(scan(later, row), frames), 0) << row;
}

struct RowsCase {
    const char* name;
    const char* rows;
    int first;
    int last;
    std::int32_t resolution;
};

class WebcamRows : public WebcamModule, public testing::WithParamInterface<RowsCase> {};

TEST_P(WebcamRows, VariableSetsTheBand) {
    const RowsCase& c = GetParam();
    const auto frames = playVideo(8, 4);
    set("HALVANE_WEBCAM_ROWS", c.rows);
    const auto server = load();
    const Opened opened = open(*server);
    ASSERT_TRUE(opened.status.ok) << text(opened.status.description);
    EXPECT_EQ(opened.resolution, c.resolution);
    const CountArray block = measure(*server, 8);
    ASSERT_EQ(block.rows(), 8u);
    // The lamp's frames and the dark ones alike: the band does not depend on the light.
    for (std::size_t row = 0; row < block.rows(); ++row)
        EXPECT_GE(frameOf(scan(block, row), frames, c.first, c.last), 0) << row;
}

INSTANTIATE_TEST_SUITE_P(Good, WebcamRows,
                         testing::Values(RowsCase{"TheLampsRows", "14-21", 14, 21, 13},
                                         RowsCase{"TopRow", "0-0", 0, 0, 10},
                                         RowsCase{"ThreeRows", "3-5", 3, 5, 12},
                                         RowsCase{"WholeFrame", "0-39", 0, 39, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebcamModule, BadRowsVariableFailsEveryOperationWithItsText) {
    playVideo(4);
    for (const char* rows : {"14", "21-14", "-1-5", "1-2-3", " 1-2", "+1-2", "a-b", "1-65536"}) {
        set("HALVANE_WEBCAM_ROWS", rows);
        const auto server = load();
        const std::wstring refusal = L"HALVANE_WEBCAM_ROWS: '" +
                                     std::wstring(rows, rows + std::strlen(rows)) +
                                     L"' is not FIRST-LAST, two row numbers from 0 (the top "
                                     L"row) to 65535 with FIRST not above LAST";
        std::vector<std::wstring> list;
        EXPECT_EQ(server->GetDeviceList(list).description, refusal);
        std::int32_t resolution = 0, pixels = 0, clock = 0;
        EXPECT_EQ(server->OpenDevice(SourceDevice, resolution, pixels, clock).description, refusal);
        EXPECT_EQ(server->SetMode(SourceDevice, 1).description, refusal);
        EXPECT_EQ(server->Measure(SourceDevice).description, refusal);
        ScanLayout layout;
        EXPECT_EQ(server->GetScanLayout(SourceDevice, layout).description, refusal);
    }
}

TEST_F(WebcamModule, RowsBelowTheFrameAreRefusedWhenItOpens) {
    playVideo(4);
    set("HALVANE_WEBCAM_ROWS", "30-40");
    const auto server = load();
    std::vector<std::wstring> list;
    ASSERT_TRUE(server->GetDeviceList(list).ok);
    EXPECT_EQ(open(*server).status.description,
              L"HALVANE_WEBCAM_ROWS: rows 30-40 lie outside the 40 rows (0-39) of device '" +
                  SourceDevice + L"'");
    EXPECT_FALSE(server->Measure(SourceDevice).ok);
}

TEST_F(WebcamModule, BadSourceDescriptionFailsEveryOperationNamingTheVariable) {
    const struct {
        const char* source;
        const wchar_t* refusal; // how the text begins
    } cases[] = {
        {"nosuchelement", L"no element \"nosuchelement\""},
        {"videotestsrc ! nosuchelement", L"no element \"nosuchelement\""},
        {"videotestsrc nosuchproperty=1",
         L"no property \"nosuchproperty\" in element \"videotestsrc\""},
        {"audiotestsrc", L"could not link audiotestsrc"},
        {"fakesink", L"could not link fakesink"},
    };
    for (const auto& c : cases) {
        set("HALVANE_WEBCAM_SOURCE", c.source);
        const auto server = load();
        std::vector<std::wstring> list;
        const std::wstring refusal = server->GetDeviceList(list).description;
        EXPECT_EQ(refusal.rfind(L"HALVANE_WEBCAM_SOURCE: " + std::wstring(c.refusal), 0), 0u)
            << text(refusal);
        EXPECT_EQ(server->Measure(SourceDevice).description, refusal) << c.source;
    }
}

TEST_F(WebcamModule, SourceThatCannotStartFailsToOpenNamingTheDevice) {
    const std::string missing = path("missing.rgb");
    set("HALVANE_WEBCAM_SOURCE", video.source(missing));
    const auto server = load();
    EXPECT_EQ(open(*server).status.description,
              L"Device '" + SourceDevice + L"': Resource not found: No such file \"" +
                  std::wstring(missing.begin(), missing.end()) + L"\"");
}

// As in a gst-launch-1.0 line, the description may end in the caps it wants.
TEST_F(WebcamModule, SourceDescriptionMayEndInCaps) {
    const auto frames = video.write(path("lamp.rgb"), 6);
    set("HALVANE_WEBCAM_SOURCE", video.source(path("lamp.rgb")) + " ! video/x-raw,format=RGB");
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    EXPECT_GE(frameOf(scan(measure(*server, 1), 0), frames), 0);
}

struct ModeCase {
    std::int32_t code;
    const wchar_t* failure; // empty: accepted
};

class WebcamModes : public WebcamModule, public testing::WithParamInterface<ModeCase> {};

TEST_P(WebcamModes, ExternalTriggerIsRefusedAndTheProgramsOtherCodesAccepted) {
    playVideo(4);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    const ServerStatus status = server->SetMode(SourceDevice, GetParam().code);
    if (!*GetParam().failure) {
        EXPECT_TRUE(status.ok) << text(status.description);
    } else {
        EXPECT_EQ(status.description,
                  L"Device '" + SourceDevice + L"': " + std::wstring(GetParam().failure));
    }
    // A refused code leaves the device measuring as before.
    EXPECT_EQ(measure(*server, 1).rows(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WebcamModes,
    testing::Values(ModeCase{1, L""}, ModeCase{64, L""}, ModeCase{65, L""}, ModeCase{160, L""},
                    ModeCase{162, L""},
                    ModeCase{3,
                             L"a webcam has no trigger input, so external trigger (mode 3) is not "
                             L"available; use the internal trigger"},
                    ModeCase{4,
                             L"a webcam has no trigger input, so external trigger (mode 4) is not "
                             L"available; use the internal trigger"},
                    ModeCase{2, L"mode code 2 is not supported (1, 64, 65, 160, 162)"},
                    ModeCase{0, L"mode code 0 is not supported (1, 64, 65, 160, 162)"}),
    [](const auto& info) { return "Code" + std::to_string(info.param.code); });

TEST_F(WebcamModule, TemperatureCommandFailsNamingTheDevice) {
    playVideo(4);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    std::wstring reply = L"unchanged";
    const ServerStatus status = server->SendCommand(SourceDevice, L"J", reply);
    EXPECT_EQ(status.description, L"Device '" + SourceDevice +
                                      L"' has no temperature sensors and takes no commands, so "
                                      L"command 'J' is not supported");
    EXPECT_EQ(reply, L"unchanged");
}

TEST_F(WebcamModule, IntegrationTimeIsAcceptedFromZeroToAMinute) {
    playVideo(4);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    for (std::int32_t ms : {0, 1, 60000})
        EXPECT_TRUE(server->SetIntegrationTime(SourceDevice, ms).ok) << ms;
    for (std::int32_t ms : {-1, 60001})
        EXPECT_EQ(server->SetIntegrationTime(SourceDevice, ms).description,
                  L"Device '" + SourceDevice + L"': integration time " + std::to_wstring(ms) +
                      L" ms is outside 0 to 60000 ms");
}

// The source's frames come through a pipe that the test stops filling, as a camera that hangs:
// the Measure fails at its timeout instead of waiting for ever.
TEST_F(WebcamModule, SourceThatStopsDeliveringFailsNamingTheDevice) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    set("HALVANE_WEBCAM_SOURCE", "fdsrc fd=" + std::to_string(pipeEnds[0]) + " ! " + video.parse());
    for (int i = 0; i < 2; ++i) {
        const VideoFrame frame = video.frame(i);
        ASSERT_EQ(write(pipeEnds[1], frame.data(), frame.size()), ssize_t(frame.size()));
    }
    {
        const auto server = load();
        ASSERT_TRUE(open(*server).status.ok);
        ServerStatus status;
        measure(*server, 5, &status);
        EXPECT_EQ(status.description, L"Device '" + SourceDevice + L"': no frame within 2 s");
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// A file source whose file is removed fails as an unplugged camera does; with the file back,
// the next Measure works without the server being made again.
TEST_F(WebcamModule, RemovedSourceFailsAndWorksAgainWhenItIsBack) {
    const auto frames = playVideo(6);
    const auto server = load();
    ASSERT_TRUE(open(*server).status.ok);
    ASSERT_EQ(measure(*server, 1).rows(), 1u);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path("lamp.rgb"))));
    ServerStatus status;
    // The file's 6 frames play out within a few Measures of one frame each.
    for (int attempt = 0; attempt < 300 && status.ok; ++attempt)
        measure(*server, 1, &status);
    ASSERT_FALSE(status.ok) << "the file's end came and it could not start again";
    EXPECT_EQ(status.description.rfind(L"Device '" + SourceDevice + L"': ", 0), 0u)
        << text(status.description);
    EXPECT_NE(status.description.find(L"lamp.rgb"), std::wstring::npos) << text(status.description);

    measure(*server, 1, &status);
    EXPECT_FALSE(status.ok) << "still gone";
    video.write(path("lamp.rgb"), 6);
    const CountArray block = measure(*server, 3);
    ASSERT_EQ(block.rows(), 3u);
    for (std::size_t row = 0; row < block.rows(); ++row)
        EXPECT_GE(frameOf(scan(block, row), frames), 0) << row;
}
