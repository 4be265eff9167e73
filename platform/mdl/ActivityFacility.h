#pragma once

#include "platform/mdl/Attributes.h"
#include "platform/mdl/Clock.h"

namespace Mdl {

class ActivityManagerConfig : public Entity {
    // clang-format off
    MDL_ENTITY(ActivityManagerConfig, Entity,
        (scalar, useEpoll, UseEpoll, bool))  // wait in epoll rather than in poll
    // clang-format on
};

/// The activity loop, on whose one thread everything runs.
namespace ActivityFacility {

Ptr<Clock> clock();
Ptr<ActivityManagerConfig> activityManagerConfig();

/// One turn: waits until a clock is due, at most `maxWait` seconds, and runs what is due then.
/// Returns whether anything was.
bool turn(double maxWait);

/// Turns until nothing is due. It never waits.
void runUntilIdle();

}  // namespace ActivityFacility
}  // namespace Mdl
