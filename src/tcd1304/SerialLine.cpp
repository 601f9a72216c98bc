#include "tcd1304/SerialLine.h"

#include "tcd1304/SerialPorts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Input counts as over once the port has been quiet this long; longer than a USB bridge's gap
// between packets.
constexpr milliseconds QuietGap{20};
// A port that keeps sending (a board left streaming) is not waited on longer than this.
constexpr milliseconds MostDiscarding{1000};

std::string reason(int error) {
    return std::strerror(error);
}

} // namespace

SerialLine::SerialLine(const std::string& path, std::int32_t baud) : path_(path) {
    const auto speed = speedOf(baud);
    if (!speed)
        throw OpenError("cannot open " + path + ": " + std::to_string(baud) +
                        " is no baud rate a serial port knows");
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw OpenError("cannot open " + path + ": " + reason(errno));
    const auto refuse = [&](const std::string& why) {
        ::close(fd_);
        fd_ = -1;
        throw OpenError("cannot open " + path + ": " + why);
    };
    if (!::isatty(fd_))
        refuse("it is not a serial port");
    // Another program talking to the board at the same time would split its frames.
    if (::ioctl(fd_, TIOCEXCL) != 0)
        refuse("it cannot be held exclusively (" + reason(errno) + ")");
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        refuse(reason(errno));
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | CRTSCTS);
    // With a minimum of one byte, an empty non-blocking read says EAGAIN and only a hung-up
    // port reads as end of file.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0)
        refuse("its settings cannot be set (" + reason(errno) + ")");
}

SerialLine::~SerialLine() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SerialLine::lost(int error) const {
    throw Lost(path_ + ": " + reason(error));
}

bool SerialLine::await(short events, Deadline deadline) {
    while (true) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        pollfd watched{fd_, events, 0};
        const int ready = ::poll(&watched, 1, int(std::max<milliseconds::rep>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            lost(errno);
        if (ready == 0)
            return false;
        if ((watched.revents & (POLLERR | POLLNVAL)) ||
            ((watched.revents & POLLHUP) && !(watched.revents & events)))
            lost(EIO);
        return true;
    }
}

void SerialLine::dropHeldInput() {
    ::tcflush(fd_, TCIFLUSH);
}

std::size_t SerialLine::discardInput() {
    int held = 0;
    if (::ioctl(fd_, FIONREAD, &held) != 0)
        held = 0;
    ::tcflush(fd_, TCIFLUSH);
    std::size_t dropped = std::size_t(std::max(held, 0));
    std::array<std::uint8_t, 4096> sink{};
    const Deadline giveUp = Clock::now() + MostDiscarding;
    while (Clock::now() < giveUp && await(POLLIN, Clock::now() + QuietGap)) {
        const ssize_t got = ::read(fd_, sink.data(), sink.size());
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            lost(errno);
        if (got == 0)
            lost(EIO);
        if (got > 0)
            dropped += std::size_t(got);
    }
    return dropped;
}

bool SerialLine::send(std::span<const std::uint8_t> bytes, Deadline deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (put > 0) {
            sent += std::size_t(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            lost(errno);
        if (!await(POLLOUT, deadline))
            return false;
    }
    return true;
}

SerialLine::Reply SerialLine::receiveUntilQuiet(std::span<std::uint8_t> into, Deadline notBefore,
                                                Deadline deadline) {
    // Twice the reply, so the last reply's worth is always held whole.
    std::vector<std::uint8_t> held(2 * into.size());
    std::size_t kept = 0, total = 0;
    Reply reply;
    while (true) {
        if (kept == held.size()) {
            std::copy(held.end() - std::ptrdiff_t(into.size()), held.end(), held.begin());
            kept = into.size();
        }
        const ssize_t read = ::read(fd_, held.data() + kept, held.size() - kept);
        if (read > 0) {
            kept += std::size_t(read);
            total += std::size_t(read);
            continue;
        }
        // End of file on a serial port is its hangup.
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            lost(read == 0 ? EIO : errno);
        if (total < into.size()) {
            if (!await(POLLIN, deadline))
                break;
            continue;
        }
        const Deadline quietEnd = std::max(Clock::now(), notBefore) + QuietGap;
        if (!await(POLLIN, std::min(quietEnd, deadline))) {
            reply.quiet = quietEnd <= deadline;
            break;
        }
    }
    reply.got = std::min(kept, into.size());
    reply.surplus = total - reply.got;
    std::copy(held.begin() + std::ptrdiff_t(kept - reply.got), held.begin() + std::ptrdiff_t(kept),
              into.begin());
    return reply;
}
