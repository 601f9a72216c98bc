#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM as a Qt signal, delivered by the event loop: the handler only writes to a
// pipe, so the program acts on an interrupt between its own steps, never inside one.
class InterruptSignals : public QObject {
    Q_OBJECT
public:
    explicit InterruptSignals(QObject* parent = nullptr);
    ~InterruptSignals() override;

signals:
    void interrupted();

private:
    QSocketNotifier* notifier_ = nullptr;
};
