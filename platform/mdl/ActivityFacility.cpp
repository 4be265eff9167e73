#include "platform/mdl/ActivityFacility.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>

namespace Mdl::ActivityFacility {
namespace {

int checked(int result, char const* call) {
    if (result < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), call);
    return result;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor() { close(fd_); }
    operator int() const { return fd_; }

private:
    int fd_;
};

class Waiter {
public:
    Waiter() {
        epoll_event event{.events = EPOLLIN, .data = {}};
        checked(epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &event), "epoll_ctl");
    }

    /// Returns at `time`, or earlier when a signal arrives.
    void waitUntil(double time) const {
        itimerspec expiry{};  // all zero disarms
        if (time != endOfTime) {
            // Rounded up, so that the clock is due on waking.
            auto const nanoseconds = static_cast<long long>(std::ceil(time * 1e6) + 1) * 1000;
            expiry.it_value = {.tv_sec = nanoseconds / 1'000'000'000, .tv_nsec = nanoseconds % 1'000'000'000};
        }
        checked(timerfd_settime(timer_, TFD_TIMER_ABSTIME, &expiry, nullptr), "timerfd_settime");
        if (activityManagerConfig()->useEpoll()) {
            epoll_event event{};
            checked(epoll_wait(epoll_, &event, 1, -1), "epoll_wait");
        } else {
            pollfd event{.fd = timer_, .events = POLLIN, .revents = 0};
            checked(poll(&event, 1, -1), "poll");
        }
    }

private:
    Descriptor timer_{checked(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC), "timerfd_create")};
    Descriptor epoll_{checked(epoll_create1(EPOLL_CLOEXEC), "epoll_create1")};
};

}  // namespace

Ptr<Clock> clock() {
    static auto const instance = create<Clock>("clock");
    return instance;
}

Ptr<ActivityManagerConfig> activityManagerConfig() {
    static auto const instance = create<ActivityManagerConfig>("activityManagerConfig");
    return instance;
}

bool turn(double maxWait) {
    double const start = now();
    double const wakeUp = std::min(clock()->nextExpiry(), start + maxWait);
    if (wakeUp > start) {
        static Waiter const waiter;
        waiter.waitUntil(wakeUp);
    }
    return clock()->expire();
}

void runUntilIdle() {
    while (turn(0.0)) {
    }
}

}  // namespace Mdl::ActivityFacility
