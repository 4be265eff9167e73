#pragma once

#include <random>

#include "tests/whole/FullSwitch.h"

namespace Testing {

/// Makes up well-typed changes to every input of the agent, sensible and odd ones alike. The
/// values come from small pools, so that they collide.
class Changes {
public:
    explicit Changes(unsigned seed) : random_(seed) {}

    /// Lines of the host's language in which `$name` stands for a value from that pool, the same
    /// one throughout the line. A line with `=>` sets an entry or, one time in three, deletes it.
    static Lines const& patterns();

    std::string lineFrom(std::string const& pattern);

    bool oneIn(unsigned n) { return random_() % n == 0; }
    std::string const& pick(Lines const& from) { return from[random_() % from.size()]; }
    std::mt19937& random() { return random_; }

private:
    std::mt19937 random_;
};

}  // namespace Testing
