#include "acquire/InterruptSignals.h"

#include "acquire/AcquireOptions.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
std::atomic<bool> signalled{false};
// sem_post is the one way to wake a thread that a signal handler may take.
sem_t firstSignal;
std::mutex writing;

void onSignal(int) {
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    // Set before the pipe wakes a wait, which then finds it.
    const bool first = !signalled.exchange(true);
    const char byte = 1;
    // Nothing to do when the pipe is full: an interrupt is already waiting.
    [[maybe_unused]] const auto written = ::write(pipeEnds[0], &byte, 1);
    if (first)
        ::sem_post(&firstSignal);
    errno = savedErrno;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

InterruptSignals::InterruptSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        throw std::runtime_error("cannot watch for interrupts");
    ::sem_init(&firstSignal, 0, 0);
    signalled = false;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
        }
        {
            const std::lock_guard lock(mutex_);
            delivered_ = true;
        }
        changed_.notify_all();
        emit interrupted();
    });
    watchdog_ = std::thread([this] { watch(); });
    setHandler(onSignal);
}

InterruptSignals::~InterruptSignals() {
    setHandler(SIG_DFL);
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    ::sem_post(&firstSignal);
    watchdog_.join();
    ::sem_destroy(&firstSignal);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

bool InterruptSignals::received() {
    return signalled.load();
}

int InterruptSignals::descriptor() {
    return pipeEnds[1];
}

void InterruptSignals::watch() {
    while (::sem_wait(&firstSignal) != 0 && errno == EINTR) {
    }
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::seconds(1), [this] { return delivered_ || closing_; }))
        return;
    lock.unlock();
    // Never released: the program ends here, between two writes.
    writing.lock();
    ::_exit(AcquireInterruptedStatus);
}

WritingFiles::WritingFiles() {
    writing.lock();
}

WritingFiles::~WritingFiles() {
    writing.unlock();
}
