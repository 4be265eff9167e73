#include <random>

#include "tests/whole/FullSwitch.h"

namespace Testing {
namespace {

using Order = FullSwitchTest;

TEST_F(Order, OfArrivalLeavesNoTraceInTheOutputs) {
    bringUp();
    std::string const expected = get();

    for (unsigned seed = 1; seed <= 100; ++seed) {
        std::mt19937 random(seed);
        reset();
        Lines waiting = inputs();
        // From before the first input to after the last.
        std::size_t const leftAtStart = random() % (waiting.size() + 1);
        std::string arrivals;
        while (true) {
            if (waiting.size() == leftAtStart && !agent().mountsComplete()) arrivals += script("echo start\nstart");
            if (waiting.empty()) break;
            auto const next = waiting.begin() + static_cast<std::ptrdiff_t>(random() % waiting.size());
            // The host refuses a line until the entity that it belongs to is there.
            if (!attempt(*next)) continue;
            arrivals += *next + '\n';
            waiting.erase(next);
            if (random() % 3 == 0) {
                arrivals += "# settle\n";
                settle();
            }
        }
        settle();
        Lines changes = difference(expected, get());
        // These stand still, as they are, from the moment that the VTI becomes a controller client.
        std::erase_if(changes, [](auto const& line) { return line.find("/vlanToLearnRestrict") != line.npos; });
        ASSERT_THAT(changes, IsEmpty()) << "seed " << seed << ", after\n" << arrivals;
    }
}

}  // namespace
}  // namespace Testing
