#pragma once

#include <cstdint>
#include <limits>

#include "platform/mdl/Entity.h"

namespace Mdl {

/// Seconds on the monotonic clock.
double now();

inline constexpr double endOfTime = std::numeric_limits<double>::infinity();

/// The activity loop's clock. Each of its reactors is a one-shot timer.
class Clock : public Entity {
    /// The expiry time, then the order of arming.
    using Deadline = std::pair<double, std::uint64_t>;

public:
    class NotifieeConst : public Entity::NotifieeConst {
    public:
        static constexpr int mdlDepth = 1;
        ~NotifieeConst() override { timeMinIs(endOfTime); }

        double timeMin() const { return deadline_.first; }
        /// `onTime` runs once, at a turn of the loop at or after `time`. A later call replaces
        /// this one; `endOfTime` disarms.
        void timeMinIs(double time);
        virtual void onTime() {}

    private:
        Deadline deadline_{endOfTime, 0};
        /// The clock that holds the deadline.
        Ptr<Clock const> armedOn_;
    };
    using Notifiee = NotifieeConst;

    using Entity::Entity;

    double nextExpiry() const {
        if (armed_.empty()) return endOfTime;
        return armed_.begin()->first.first;
    }

    /// Runs the reactors that are due, earliest first. One that is armed meanwhile waits for the
    /// next call. Returns whether any was due.
    bool expire();

private:
    mutable Map<Deadline, NotifieeConst*> armed_;
    mutable std::uint64_t armings_ = 0;
};

}  // namespace Mdl
