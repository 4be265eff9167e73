#include "platform/mdl/Clock.h"

#include <ctime>

namespace Mdl {

double now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void Clock::NotifieeConst::timeMinIs(double time) {
    if (auto const clock = std::exchange(armedOn_, nullptr)) clock->armed_.erase(deadline_);
    deadline_ = {time, 0};
    if (time == endOfTime || !observed()) return;
    armedOn_ = static_cast<Clock const*>(observed());
    deadline_.second = ++armedOn_->armings_;
    armedOn_->armed_.set(deadline_, this);
}

bool Clock::expire() {
    double const time = now();
    auto const lastArming = armings_;
    bool anyDue = false;
    for (auto const& [deadline, reactor] : armed_) {
        if (deadline.first > time) break;
        if (deadline.second > lastArming) continue;
        anyDue = true;
        NotifieeConst& due = *reactor;
        due.timeMinIs(endOfTime);
        due.dispatch([&] { due.onTime(); });
    }
    return anyDue;
}

}  // namespace Mdl
