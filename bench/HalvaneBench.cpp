// Measures the display refresh, the summation, continuous runs and the command-line program
// against their baselines.
#include "camera/Camera.h"
#include "camera/CoCameraServer.h"
#include "display/SpectrumChart.h"
#include "files/DisplayFile.h"
#include "files/SeriesFileReader.h"
#include "measurement/ScanSummation.h"
#include "processing/ChartData.h"
#include "session/Session.h"
#include "shell/MainForm.h"
#include "support/MainWindowParts.h"
#include "support/Tcd1304Emulator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers every prompt as a user who wants no file and no printout would.
class SilentPrompts : public IPrompts {
public:
    PromptAnswer message(const QString&, const QString&, PromptIcon, PromptButtons b) override {
        return b == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Ok;
    }
    std::optional<QString> openFile(const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&) override { return {}; }
    bool printDialog(QPrinter&) override { return false; }
};

// Seconds per call of work, over enough repetitions to take about the given time.
double secondsPerCall(const std::function<void()>& work, double budget = 1.0) {
    work();
    QElapsedTimer clock;
    clock.start();
    long calls = 0;
    while (clock.nsecsElapsed() < budget * 1e9) {
        work();
        ++calls;
    }
    return clock.nsecsElapsed() / 1e9 / double(calls);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void report(const char* name, double value, const char* unit, double ratio) {
    std::printf("%s: %.4g %s (ratio %.2f)\n", name, value, unit, ratio);
}

void displayRefresh() {
    const int p = 8192;
    ChartSeries series1, series2;
    SpectrumChart chart(series1, series2);
    chart.resize(1200, 700);
    series1.appendPoints(p + 2);
    series2.appendPoints(p + 2);
    chart.setBottomRange(0, p / 2);
    chart.setLeftRange(0, 65550);
    std::vector<double> plot(p + p / 2 + 1), wl(p + 1);
    for (int i = 0; i < p; ++i)
        plot[i] = 30000 + 20000 * std::sin(i / 40.0);
    ChartInputs in{p, false, false, true, true, plot, wl, wl, 0, 0};
    QImage target(1200, 700, QImage::Format_ARGB32_Premultiplied);
    double chartTime = secondsPerCall([&] {
        FillChartSeries(in, series1, series2);
        QPainter painter(&target);
        chart.render(&painter);
    });
    QPolygonF line0(p + 1), line1(p + 1);
    double polylineTime = secondsPerCall([&] {
        for (int k = 0; k <= p; ++k) {
            line0[k] = QPointF(k * 1200.0 / p, 700 - plot[k] / 100);
            line1[k] = QPointF(k * 1200.0 / p, 700 - plot[k / 2] / 100);
        }
        target.fill(Qt::white);
        QPainter painter(&target);
        painter.drawPolyline(line0);
        painter.drawPolyline(line1);
    });
    report("display refresh 2 x 8193 points", chartTime * 1e3, "ms", chartTime / polylineTime);

    // The same points through QCustomPlot's own graphs, with their adaptive sampling: copied into
    // each graph every cycle, as a measurement would have to.
    QCustomPlot graphPlot;
    graphPlot.resize(1200, 700);
    graphPlot.xAxis->setRange(0, p / 2);
    graphPlot.yAxis->setRange(0, 65550);
    QCPGraph* graphs[] = {graphPlot.addGraph(), graphPlot.addGraph()};
    const ChartSeries* series[] = {&series1, &series2};
    QVector<double> keys, values;
    double graphTime = secondsPerCall([&] {
        FillChartSeries(in, series1, series2);
        for (int s = 0; s < 2; ++s) {
            keys.clear();
            values.clear();
            for (std::size_t k = 0; k < series[s]->size(); ++k)
                if (series[s]->drawn[k]) {
                    keys.push_back(series[s]->x[k]);
                    values.push_back(series[s]->y[k]);
                }
            graphs[s]->setData(keys, values, true);
        }
        QPainter painter(&target);
        graphPlot.render(&painter);
    });
    report("display refresh 2 x 8193 points, QCPGraph adaptive sampling", graphTime * 1e3, "ms",
           graphTime / chartTime);
}

void summation() {
    const int rows = 100, p = 8192;
    CountArray block = CountArray::matrix(rows, p);
    for (std::size_t i = 0; i < block.values.size(); ++i)
        block.values[i] = std::int32_t(i * 2654435761u % 65536);
    std::vector<std::int64_t> raw(p);
    std::vector<std::int64_t> plain(p);
    const auto plainLoop = [&] {
        std::fill(plain.begin(), plain.end(), 0);
        const std::int32_t* v = block.values.data();
        for (int s = 0; s < rows; ++s)
            for (int k = 0; k < p; ++k)
                plain[k] += v[std::size_t(s) * p + k];
        asm volatile("" : : "r"(plain.data()) : "memory");
    };
    // Short turns (A B A B ...) and medians, so the machine's noise hits both.
    std::vector<double> sums, plains;
    for (int round = 0; round < 9; ++round) {
        plains.push_back(secondsPerCall(plainLoop, 0.1));
        sums.push_back(
            secondsPerCall([&] { SumScans(block, rows, p, true, BuildKind::Standard, raw); }, 0.1));
    }
    report("summation 100 x 8192", median(sums) * 1e6, "us", median(sums) / median(plains));
}

// The camera server with the time of every Measure's start and end, to find the camera's idle
// time between two measurements.
class TimedServer : public ICameraServer {
public:
    struct Times {
        std::mutex mutex;
        std::vector<std::pair<double, double>> measures; // start, end in seconds
        void clear() {
            std::lock_guard lock(mutex);
            measures.clear();
        }
    };

    TimedServer(std::unique_ptr<ICameraServer> inner, std::shared_ptr<Times> times)
        : inner_(std::move(inner)), times_(std::move(times)) {}

    ServerStatus GetDeviceList(std::vector<std::wstring>& list) override {
        return inner_->GetDeviceList(list);
    }
    ServerStatus SetAveraging(const std::wstring& name, std::int32_t count) override {
        return inner_->SetAveraging(name, count);
    }
    ServerStatus SetIntegrationTime(const std::wstring& name, std::int32_t ms) override {
        return inner_->SetIntegrationTime(name, ms);
    }
    ServerStatus SetMode(const std::wstring& name, std::int32_t code) override {
        return inner_->SetMode(name, code);
    }
    ServerStatus Measure(const std::wstring& name) override {
        const double start = now();
        ServerStatus status = inner_->Measure(name);
        std::lock_guard lock(times_->mutex);
        times_->measures.emplace_back(start, now());
        return status;
    }
    ServerStatus ReadData(const std::wstring& name, std::int32_t zero, CountArray& data) override {
        return inner_->ReadData(name, zero, data);
    }
    ServerStatus OpenDevice(const std::wstring& name, std::int32_t& resolution,
                            std::int32_t& pixelCount, std::int32_t& clock) override {
        return inner_->OpenDevice(name, resolution, pixelCount, clock);
    }
    ServerStatus CloseDevice(const std::wstring& name) override {
        return inner_->CloseDevice(name);
    }
    ServerStatus SendCommand(const std::wstring& name, const std::wstring& command,
                             std::wstring& reply) override {
        return inner_->SendCommand(name, command, reply);
    }
    ServerStatus GetScanLayout(const std::wstring& name, ScanLayout& layout) override {
        return inner_->GetScanLayout(name, layout);
    }

    static double now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    std::unique_ptr<ICameraServer> inner_;
    std::shared_ptr<Times> times_;
};

// The program's file dialogs answered with one file; everything else as a user who wants no
// printout would.
class FilePrompts : public SilentPrompts {
public:
    QString file;
    std::optional<QString> saveFile(const QString&, const QString&) override { return file; }
};

double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// The idle time of the camera between consecutive measurements, in microseconds.
std::vector<double> deadTimes(TimedServer::Times& times) {
    std::lock_guard lock(times.mutex);
    std::vector<double> gaps;
    for (std::size_t k = 1; k < times.measures.size(); ++k)
        gaps.push_back((times.measures[k].first - times.measures[k - 1].second) * 1e6);
    return gaps;
}

void waitWhile(const std::function<bool()>& condition) {
    while (condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The simulator alone: its own Measure + ReadData loop at the program's settings.
double simulatorRate(double seconds, TimedServer::Times& times) {
    Camera camera(std::make_unique<TimedServer>(
        CoCameraServer::Create(),
        std::shared_ptr<TimedServer::Times>(&times, [](TimedServer::Times*) {})));
    auto name = camera.GetDeviceList().at(0);
    camera.OpenDevice(name);
    camera.SetMode(name, 1);
    camera.SetAveraging(name, 1);
    camera.SetIntegrationTime(name, 1);
    QElapsedTimer clock;
    clock.start();
    long cycles = 0;
    while (clock.elapsed() < seconds * 1000) {
        camera.Measure(name);
        camera.ReadData(name);
        ++cycles;
    }
    return cycles / (clock.elapsed() / 1000.0);
}

// The program's window, shown, on the simulator at 1 ms and averaging 1 with the chart drawn.
struct BenchWindow {
    FilePrompts prompts;
    std::shared_ptr<TimedServer::Times> times = std::make_shared<TimedServer::Times>();
    QString folder = QDir::tempPath() + "/halvane-bench";
    std::unique_ptr<TMainForm> form;

    BenchWindow() {
        QDir().mkpath(folder);
        QFile::remove(folder + "/DevicePropertiesFile.ini");
        TMainForm::Options options;
        options.prompts = &prompts;
        options.settingsFolder = folder;
        options.createServer = [this] {
            return std::make_unique<TimedServer>(CoCameraServer::Create(), times);
        };
        form = std::make_unique<TMainForm>(options);
        form->FormCreate();
        form->CreateDialogs();
        form->show();
        waitWhile([this] { return !form->isVisible(); });
    }

    // A continuous run of about `seconds` that records every scan individually into a series
    // file; cycles per second.
    double recordedRun(double seconds) {
        Session& session = form->session();
        part<QRadioButton>(*setupDialog(*form), "SaveIndividual")->click();
        session.setScansToRecord(65535);
        prompts.file = folder + "/series.txt";
        toolButton(*form, "RecordButton")->click();
        toolButton(*form, "RecordButton")->click();
        times->clear();
        const double rate = shownRun(seconds);
        if (session.recording())
            toolButton(*form, "RecordButton")->click();
        return rate;
    }

    // A continuous run of about `seconds`; cycles per second.
    double shownRun(double seconds) {
        Session& session = form->session();
        const int first = session.cyclesCompleted();
        toolButton(*form, "StartButton")->click();
        QElapsedTimer clock;
        clock.start();
        waitWhile([&] { return clock.elapsed() < seconds * 1000; });
        const double rate = (session.cyclesCompleted() - first) / (clock.elapsed() / 1000.0);
        toolButton(*form, "StopButton")->click();
        waitWhile([&] { return session.runActive(); });
        return rate;
    }

    // The 99th percentile of how late a 10 ms timer fires while one measurement of `ms` runs.
    double eventLoopDelay(std::int32_t ms) {
        Session& session = form->session();
        session.settings().IntegrationTime = ms;
        session.applySetup(std::nullopt);
        std::vector<double> late;
        QElapsedTimer clock;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            late.push_back(std::max(0.0, clock.nsecsElapsed() / 1e6 - 10.0));
            clock.restart();
        });
        toolButton(*form, "SingleButton")->click();
        clock.start();
        tick.start(10);
        waitWhile([&] { return session.runActive(); });
        tick.stop();
        session.settings().IntegrationTime = 1;
        session.applySetup(std::nullopt);
        waitWhile([&] { return !session.cameraIdle(); });
        return percentile99(late);
    }
};

// A second process that keeps one core busy until it is ended.
class BusyCore {
public:
    BusyCore() {
        pid_ = ::fork();
        if (pid_ == 0) {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
    }
    ~BusyCore() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_;
};

// Baseline and program take turns (A B A B ...), so the machine's noise hits both; medians.
void continuousRuns() {
    qputenv("HALVANE_SIM_PIXELS", "2048");
    const int rounds = 3;
    const double seconds = 2.0;
    BenchWindow window;
    for (const bool busy : {false, true}) {
        std::unique_ptr<BusyCore> load;
        if (busy)
            load = std::make_unique<BusyCore>();
        std::vector<double> alone, program, aloneGaps, programGaps;
        for (int round = 0; round < rounds; ++round) {
            TimedServer::Times baselineTimes;
            alone.push_back(simulatorRate(seconds, baselineTimes));
            const auto baselineGaps = deadTimes(baselineTimes);
            aloneGaps.insert(aloneGaps.end(), baselineGaps.begin(), baselineGaps.end());
            program.push_back(window.recordedRun(seconds));
            const auto gaps = deadTimes(*window.times);
            programGaps.insert(programGaps.end(), gaps.begin(), gaps.end());
        }
        const char* name = busy ? "continuous run recording individual scans, one core busy"
                                : "continuous run recording individual scans";
        report(name, median(program), "/s", median(program) / median(alone));
        if (!busy) {
            report("dead time between measures, median", median(programGaps), "us",
                   median(programGaps) / median(aloneGaps));
            report("dead time between measures, 99th percentile", percentile99(programGaps), "us",
                   percentile99(programGaps) / percentile99(aloneGaps));
        }
    }
    const double delay = window.eventLoopDelay(2000);
    report("event-loop delay during a 2 s measurement, 99th percentile", delay, "ms", delay / 20.0);
}

// Processor time of this process, all threads, in seconds.
double processorSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Processor time of the child processes waited for so far, in seconds.
double childrenProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void reportCost(const std::string& name, double nanoseconds) {
    std::printf("%s: %.1f ns per element\n", name.c_str(), nanoseconds);
}

// Runs the event loop for the given time, sleeping while nothing happens.
void runEventLoop(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The simulator module's processor time per scan at 1 ms, averaging 1: its Measure and ReadData
// called directly, with nothing of the program around them.
double simulatorSecondsPerScan(double seconds) {
    std::unique_ptr<ICameraServer> server = CoCameraServer::Create();
    std::vector<std::wstring> names;
    server->GetDeviceList(names);
    std::int32_t resolution = 0, pixels = 0, clock = 0;
    server->OpenDevice(names.at(0), resolution, pixels, clock);
    server->SetMode(names[0], 1);
    server->SetAveraging(names[0], 1);
    server->SetIntegrationTime(names[0], 1);
    CountArray data;
    QElapsedTimer wall;
    wall.start();
    const double start = processorSeconds();
    long scans = 0;
    while (wall.elapsed() < seconds * 1000) {
        server->Measure(names[0]);
        server->ReadData(names[0], 0, data);
        ++scans;
    }
    const double used = (processorSeconds() - start) / double(scans);
    server->CloseDevice(names[0]);
    return used;
}

// A session of the engine alone, as halvane-acquire and the Python module use it, on the
// simulator at 1 ms and averaging 1.
class EngineRun {
public:
    explicit EngineRun(const QString& seriesFile) {
        Session::Options options;
        session_ = std::make_unique<Session>(options);
        session_->start();
        session_->setUpChart();
        session_->finishStart();
        TMeasurementParameters& settings = session_->settings();
        settings.IntegrationTime = 1;
        settings.Averaging = 1;
        settings.TriggerMode = 1;
        session_->applySetup(std::nullopt);
        if (!seriesFile.isEmpty()) {
            session_->setSaveAverage(false);
            session_->setScansToRecord(65535);
            session_->chooseSeriesFile(seriesFile);
            session_->record();
        }
    }

    // A continuous run of about `seconds`: the processor time per cycle, the session's end
    // included.
    double secondsPerCycle(double seconds) {
        Session& session = *session_;
        const int first = session.cyclesCompleted();
        const double start = processorSeconds();
        session.command([&session] { session.startContinuous(); });
        runEventLoop(seconds);
        session.stop();
        while (session.runActive())
            runEventLoop(0.005);
        return (processorSeconds() - start) / double(session.cyclesCompleted() - first);
    }

private:
    std::unique_ptr<Session> session_;
};

// The engine's own processor time per element of a spectrum: a continuous run's, less the
// simulator's measured in turns with it; medians of three rounds.
void engineCosts() {
    struct EngineCase {
        std::string name;
        int elements;
        bool recording;
    };
    const std::vector<EngineCase> cases{
        {"engine cost per element at 2048 elements", 2048, false},
        {"engine cost per element at 8192 elements", 8192, false},
        {"engine cost per element at 16384 elements", 16384, false},
        {"engine cost per element recording individual scans", 2048, true}};
    const QString series = QDir::tempPath() + "/halvane-bench-series.txt";
    for (const EngineCase& c : cases) {
        qputenv("HALVANE_SIM_PIXELS", QByteArray::number(c.elements));
        EngineRun run(c.recording ? series : QString());
        run.secondsPerCycle(0.5);
        std::vector<double> engine, simulator;
        for (int round = 0; round < 3; ++round) {
            simulator.push_back(simulatorSecondsPerScan(1.0));
            engine.push_back(run.secondsPerCycle(2.0));
        }
        reportCost(c.name, (median(engine) - median(simulator)) / c.elements * 1e9);
        if (&c == &cases.front())
            reportCost("simulator cost per element", median(simulator) / c.elements * 1e9);
    }
    QFile::remove(series);
}

// halvane-acquire with the arguments, waited for; its processor time in seconds, or a negative
// number when it failed.
double acquireProcessorSeconds(const QString& programFolder, const QStringList& arguments) {
    const double before = childrenProcessorSeconds();
    QProcess acquire;
    acquire.start(programFolder + "/halvane-acquire", arguments);
    if (!acquire.waitForFinished(600000) || acquire.exitCode() != 0) {
        std::fprintf(stderr, "halvane-acquire failed: %s\n",
                     acquire.readAllStandardError().constData());
        return -1;
    }
    return childrenProcessorSeconds() - before;
}

// halvane-acquire's processor time per element written beyond the simulator's: 3000 measurements
// at 1 ms and 2048 elements, less one measurement's run (the start and the end), less the
// simulator's own time per scan; medians of three rounds.
void acquireCosts(const QString& programFolder) {
    const int count = 3000, elements = 2048;
    qputenv("HALVANE_SIM_PIXELS", QByteArray::number(elements));
    const QString output = QDir::tempPath() + "/halvane-bench-acquire.txt";
    for (const char* format : {"csv", "series"}) {
        std::vector<double> perScan, simulator;
        for (int round = 0; round < 3; ++round) {
            simulator.push_back(simulatorSecondsPerScan(1.0));
            const QStringList common{"--integration", "1", "--format", format, "--output", output};
            const double one =
                acquireProcessorSeconds(programFolder, QStringList{"--count", "1"} + common);
            const double many = acquireProcessorSeconds(
                programFolder, QStringList{"--count", QString::number(count)} + common);
            if (one < 0 || many < 0)
                return;
            perScan.push_back((many - one) / (count - 1));
        }
        reportCost(std::string("acquire ") + format + " cost per element",
                   (median(perScan) - median(simulator)) / elements * 1e9);
    }
    QFile::remove(output);
}

// The window's load of a display file of 2048 elements, and the reader of a series file of 1000
// blocks of 2048 elements; both files written by halvane-acquire.
void fileReadCosts(const QString& programFolder) {
    const int elements = 2048, blocks = 1000;
    qputenv("HALVANE_SIM_PIXELS", QByteArray::number(elements));
    const QString display = QDir::tempPath() + "/halvane-bench-display.txt";
    const QString series = QDir::tempPath() + "/halvane-bench-series.txt";
    if (acquireProcessorSeconds(
            programFolder, {"--integration", "1", "--format", "single", "--output", display}) < 0 ||
        acquireProcessorSeconds(programFolder, {"--count", QString::number(blocks), "--integration",
                                                "1", "--format", "series", "--output", series}) < 0)
        return;
    ChartSeries loaded;
    loaded.appendPoints(elements + 2);
    const double load = secondsPerCall([&] { loadDisplayFile(display, loaded); });
    reportCost("display file load cost per element", load / elements * 1e9);
    const double read = secondsPerCall([&] { readSeriesFile(series); }, 3.0);
    reportCost("series file read cost per element", read / (double(blocks) * elements) * 1e9);
    QFile::remove(display);
    QFile::remove(series);
}

// halvane-acquire as a user runs it, 10 000 measurements at 1 ms into a CSV file, against the
// simulator's own rate; taking turns as above.
void acquireRuns(const QString& programFolder) {
    const int rounds = 2;
    const int count = 10000;
    const QString output = QDir::tempPath() + "/halvane-bench-acquire.csv";
    std::vector<double> alone, program;
    for (int round = 0; round < rounds; ++round) {
        TimedServer::Times unused;
        alone.push_back(simulatorRate(2.0, unused));
        QProcess acquire;
        QElapsedTimer clock;
        clock.start();
        acquire.start(
            programFolder + "/halvane-acquire",
            {"--count", QString::number(count), "--integration", "1", "--output", output});
        if (!acquire.waitForFinished(600000) || acquire.exitCode() != 0) {
            std::fprintf(stderr, "halvane-acquire failed: %s\n",
                         acquire.readAllStandardError().constData());
            return;
        }
        program.push_back(count / (clock.elapsed() / 1000.0));
    }
    QFile::remove(output);
    report("halvane-acquire 10000 measurements at 1 ms to CSV", median(program), "/s",
           median(program) / median(alone));
}

// The webcam module on a live test source of 30 frames a second, averaging 1: spectra per second
// against the source's frame rate. The first seconds (the band found, the pipeline started) are
// left out.
void webcamRun(const QString& programFolder) {
    const double frameRate = 30;
    qputenv("HALVANE_CAMERA_SERVER", (programFolder + "/halvane-webcam.so").toLocal8Bit());
    qputenv("HALVANE_WEBCAM_SOURCE",
            "videotestsrc is-live=true ! video/x-raw,width=640,height=480,framerate=30/1");
    qputenv("HALVANE_WEBCAM_ROWS", "200-279");
    BenchWindow window;
    window.shownRun(2.0);
    std::vector<double> rates;
    for (int round = 0; round < 3; ++round)
        rates.push_back(window.shownRun(4.0));
    report("continuous run on a live webcam source of 30 frames/s", median(rates), "/s",
           median(rates) / frameRate);
}

// A TCD1304 board (the firmware's emulator on a pseudo-terminal) at 115200 baud and at 2 Mbaud,
// integration 1 ms, averaging 1: read-outs per second against what the wire and the board allow,
// a frame's 7388 bytes of 10 bits each plus the board's one ICG period (8 ms at 1 ms).
void tcd1304Runs(const QString& programFolder) {
    qputenv("HALVANE_CAMERA_SERVER", (programFolder + "/halvane-tcd1304.so").toLocal8Bit());
    for (const int baud : {115200, 2000000}) {
        Tcd1304Emulator board(baud);
        qputenv("HALVANE_SERIAL_PORTS",
                QByteArray::fromStdString(board.path()) + "@" + QByteArray::number(baud));
        const double allowed = 1.0 / (7388.0 * 10 / baud + 16000.0 / 2e6);
        BenchWindow window;
        window.shownRun(1.0);
        std::vector<double> rates;
        for (int round = 0; round < 3; ++round)
            rates.push_back(window.shownRun(baud < 1000000 ? 6.0 : 3.0));
        const std::string name =
            "continuous run on a TCD1304 board at " + std::to_string(baud) + " baud";
        report(name.c_str(), median(rates), "/s", median(rates) / allowed);
    }
}

// What the Python module's bench runs: a stream of `count` measurements at 1 ms, not looked at,
// with the process's processor time per spectrum; then the copy of one measurement's values into
// numpy, timed alone. Prints "spectra-per-second cpu-seconds-per-spectrum copy-seconds".
constexpr const char* PythonStreamScript = R"(
import sys, time, timeit
import halvane
count = int(sys.argv[1])
with halvane.Spectrometer() as s:
    for m in s.stream(count=200):
        pass
    wall, cpu = time.perf_counter(), time.process_time()
    for m in s.stream(count=count):
        pass
    wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
    m.values  # the first call imports numpy's C interface
    calls = 2000
    copy = timeit.timeit(lambda: m.values, number=calls) / calls
print(count / wall, cpu / count, copy)
)";

// The Python module's stream() at 1 ms and 2048 elements against the simulator's own rate, and
// the copy of its values into numpy against the processor time per spectrum of the stream.
void pythonStream(const QString& programFolder) {
    const QString moduleFolder = QDir(programFolder + "/../python").absolutePath();
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    if (QDir(moduleFolder).entryList({"halvane*.so"}).isEmpty() || python.isEmpty()) {
        std::printf("python stream: skipped (the Python module is not built)\n");
        return;
    }
    const int rounds = 3;
    const int count = 3000;
    std::vector<double> alone, program, cpuPerSpectrum, copy;
    for (int round = 0; round < rounds; ++round) {
        TimedServer::Times unused;
        alone.push_back(simulatorRate(2.0, unused));
        QProcess stream;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PYTHONPATH", moduleFolder);
        stream.setProcessEnvironment(environment);
        stream.start(python, {"-c", PythonStreamScript, QString::number(count)});
        if (!stream.waitForFinished(600000) || stream.exitCode() != 0) {
            std::fprintf(stderr, "the Python stream failed: %s\n",
                         stream.readAllStandardError().constData());
            return;
        }
        const QList<QByteArray> figures = stream.readAllStandardOutput().trimmed().split(' ');
        program.push_back(figures.value(0).toDouble());
        cpuPerSpectrum.push_back(figures.value(1).toDouble());
        copy.push_back(figures.value(2).toDouble());
    }
    report("python stream() at 1 ms, 2048 elements", median(program), "/s",
           median(program) / median(alone));
    report("python copy of a measurement into numpy", median(copy) * 1e6, "us",
           median(copy) / median(cpuPerSpectrum));
}

} // namespace

// Every section, or those named on the command line.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The simulator alone, whatever other modules lie beside it.
    qputenv("HALVANE_CAMERA_SERVER", (programFolder + "/halvane-camera-server.so").toLocal8Bit());
    const std::vector<std::pair<QString, std::function<void()>>> sections{
        {"display", displayRefresh},
        {"summation", summation},
        {"engine", engineCosts},
        {"continuous", continuousRuns},
        {"acquire", [&] { acquireRuns(programFolder); }},
        {"acquire-costs", [&] { acquireCosts(programFolder); }},
        {"files", [&] { fileReadCosts(programFolder); }},
        {"python", [&] { pythonStream(programFolder); }},
        {"webcam", [&] { webcamRun(programFolder); }},
        {"tcd1304", [&] { tcd1304Runs(programFolder); }}};
    const QStringList chosen = app.arguments().mid(1);
    for (const QString& name : chosen)
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const auto& section) { return section.first == name; })) {
            std::fprintf(stderr, "halvane-bench: no section \"%s\"\n", qPrintable(name));
            return 2;
        }
    for (const auto& [name, run] : sections)
        if (chosen.isEmpty() || chosen.contains(name))
            run();
    return 0;
}
