#include "support/SessionFixture.h"
#include "support/Waiting.h"

#include <algorithm>

// Every camera-server operation failing at each place the program calls it: the error box shows
// the server's text, the program stays usable, and the settings survive.
enum class Place { Single, Continuous, SetupApply, Calibration, Exit };

struct Fault {
    BuildKind kind;
    Place place;
    const char* operation;
    int call; // only this call after start fails; EveryCall: all of them
};

constexpr int EveryCall = FakeCameraServer::Shared::EveryCall;

// The gain code of the setup dialog as it opens: "High Gain" unchecked.
constexpr std::int32_t NormalGain = 65;

class FaultSweep : public SessionFixture, public ::testing::WithParamInterface<Fault> {
protected:
    void trigger(Place place) {
        switch (place) {
        case Place::Single:
            session->command([this] { session->single(); });
            break;
        case Place::Continuous:
            session->command([this] { session->startContinuous(); });
            ASSERT_TRUE(waitUntil([this] { return !errors().isEmpty(); }));
            break;
        case Place::SetupApply:
            session->command([this] { session->applySetup(NormalGain); });
            break;
        case Place::Calibration:
            session->command([this] { session->calibrateTemperature10(); });
            break;
        case Place::Exit:
            session->shutdown();
            break;
        }
        ASSERT_TRUE(runEnds());
    }
};

std::string FaultName(const ::testing::TestParamInfo<Fault>& info) {
    const char* places[] = {"Single", "Continuous", "SetupApply", "Calibration", "Exit"};
    std::string name = info.param.kind == BuildKind::Thermal ? "Thermal" : "Standard";
    name += places[int(info.param.place)];
    name += info.param.operation;
    if (info.param.call != EveryCall)
        name += "_" + std::to_string(info.param.call);
    return name;
}

TEST_P(FaultSweep, ShowsTheServersTextAndTheProgramGoesOn) {
    const Fault fault = GetParam();
    start(fault.kind);
    ASSERT_TRUE(errors().isEmpty());
    server->failOn(fault.operation, fault.call);
    trigger(fault.place);
    EXPECT_EQ(errors(), QStringList{"Injected fault"});
    server->failNothing();
    if (fault.place == Place::Exit) {
        EXPECT_EQ(readSettings().count("\r\n"), 16);
        return;
    }
    session->stop();
    measureOnce();
    EXPECT_EQ(errors().size(), 1);
    session->shutdown();
    EXPECT_EQ(readSettings().count("\r\n"), 16);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, FaultSweep,
    ::testing::Values(Fault{BuildKind::Standard, Place::Single, "Measure", EveryCall},
                      Fault{BuildKind::Standard, Place::Single, "ReadData", EveryCall},
                      Fault{BuildKind::Thermal, Place::Single, "SetMode", 1},
                      Fault{BuildKind::Thermal, Place::Single, "SetMode", 3},
                      Fault{BuildKind::Thermal, Place::Single, "ReadData", EveryCall},
                      Fault{BuildKind::Standard, Place::Continuous, "Measure", 1},
                      Fault{BuildKind::Standard, Place::Continuous, "ReadData", 1},
                      Fault{BuildKind::Standard, Place::Continuous, "Measure", 3},
                      Fault{BuildKind::Standard, Place::Continuous, "ReadData", 2},
                      Fault{BuildKind::Thermal, Place::Continuous, "SetMode", 1},
                      Fault{BuildKind::Thermal, Place::Continuous, "Measure", 2},
                      Fault{BuildKind::Standard, Place::SetupApply, "SetMode", EveryCall},
                      Fault{BuildKind::Standard, Place::SetupApply, "SetAveraging", EveryCall},
                      Fault{BuildKind::Standard, Place::SetupApply, "SetIntegrationTime",
                            EveryCall},
                      Fault{BuildKind::Thermal, Place::SetupApply, "SetMode", 1},
                      Fault{BuildKind::Thermal, Place::Calibration, "SendCommand", EveryCall},
                      Fault{BuildKind::Standard, Place::Exit, "CloseDevice", EveryCall},
                      Fault{BuildKind::Thermal, Place::Exit, "SetMode", EveryCall}),
    FaultName);
