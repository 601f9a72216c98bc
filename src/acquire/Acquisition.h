#pragma once

#include "acquire/AcquireOptions.h"
#include "session/Session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>

#include <memory>

class QTimer;

// One use of halvane-acquire: a session without a window, the measurements it is asked for, and
// their output. The input is checked before anything is measured; the result is an exit status.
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
    struct Refused {
        int status;
        QString text;
    };

    void prepare();
    void calibrateFromFile();
    bool writeCalibration(const std::vector<std::vector<double>>& channels, double saturation);
    std::vector<double> reference(const QString& path, const QString& kind) const;
    void openOutput();
    void write(const QByteArray& bytes);
    void measured();
    void runFinished();
    void end(int status);
    void showProgress();

    AcquireRequest request_;
    // The engine reported an error.
    bool sessionFailed_ = false;
    std::unique_ptr<Session> session_;
    QFile output_;
    QByteArray displayBlock_;
    std::int64_t done_ = 0;
    bool running_ = false;
    bool interrupted_ = false;
    bool writeFailed_ = false;
    bool ended_ = false;
    QTimer* progressTimer_ = nullptr;
    QElapsedTimer sinceMeasured_;
};

// The program: reads the command line, runs one acquisition, returns its exit status.
int runAcquire(int argc, char** argv);
