#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal, delivered by the event loop: the handler only writes to a
// pipe, so the program acts on an interrupt between its own steps, never inside one. A step that
// waits (the camera server opening a device, a reader that stopped reading) would hold the
// interrupt back: when the event loop has not taken it a second after the first signal, a
// watchdog ends the program with status 130, outside any WritingFiles.
class InterruptSignals : public QObject {
    Q_OBJECT
public:
    explicit InterruptSignals(QObject* parent = nullptr);
    ~InterruptSignals() override;

    // A signal arrived, whether or not the event loop has delivered it yet.
    static bool received();
    // Readable from the first signal until the event loop takes it; a wait polls it beside what
    // it waits for. -1 while nothing watches.
    static int descriptor();

signals:
    void interrupted();

private:
    void watch();

    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool delivered_ = false;
    bool closing_ = false;
    std::thread watchdog_;
};

// Held while the program writes its files: the watchdog never ends it in the middle of one, so
// a regular file holds whole blocks only.
class WritingFiles {
public:
    WritingFiles();
    ~WritingFiles();
    WritingFiles(const WritingFiles&) = delete;
    WritingFiles& operator=(const WritingFiles&) = delete;
};

// A wait given up at an interrupt: the interrupt ends the run, and nothing failed.
class Interrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
