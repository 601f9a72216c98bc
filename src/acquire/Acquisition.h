#pragma once

#include "acquire/AcquireOptions.h"
#include "acquire/ActionHandler.h"
#include "files/ReferenceFile.h"
#include "session/IntervalSchedule.h"

#include <QElapsedTimer>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class Session;

// One use of halvane-acquire: a session without a window, the measurements it is asked for, and
// the handler of the action, which is given each of them. The input is checked before anything
// is measured; the result is an exit status.
class Acquisition : public QObject {
    Q_OBJECT
public:
    explicit Acquisition(AcquireRequest request, QObject* parent = nullptr);
    ~Acquisition() override;

    // Checks the input and starts; finished() reports the end, also when nothing could start.
    void begin();
    // The measurement in flight is finished and written, then the run ends.
    void interrupt();

signals:
    void finished(int status);

private:
    bool checkWithoutCamera();
    bool prepare();
    bool interruptArrived();
    void run();
    void startTimed();
    bool waitForNextStart();
    void measured();
    void runEnded(bool failed);
    void complete(bool failed);
    void fail(const std::exception& error);
    QString shown(QString text) const;
    void end();
    void showProgress();

    AcquireRequest request_;
    std::unique_ptr<ActionHandler> handler_;
    std::unique_ptr<Session> session_;
    std::optional<Reference> dark_;
    std::optional<Reference> white_;
    // The exit status of the first failure; 0 while nothing failed.
    int failureStatus_ = 0;
    std::int64_t done_ = 0;
    bool running_ = false;
    bool interrupted_ = false;
    bool handlerFailed_ = false;
    QTimer* progressTimer_ = nullptr;
    QElapsedTimer sinceMeasured_;
    // Measurements at intervals: each a single run, the next one started by the timer when the
    // schedule says it is due.
    QTimer* intervalTimer_ = nullptr;
    QElapsedTimer clock_;
    std::optional<IntervalSchedule> schedule_;
};

// The program: reads the command line, runs one acquisition, returns its exit status.
int runAcquire(int argc, char** argv);
