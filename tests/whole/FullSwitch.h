#pragma once

#include <functional>
#include <random>
#include <set>

#include "tests/support/Switch.h"

namespace Testing {

/// The lines of a text, without indentation, blank lines and comments.
Lines linesOf(std::string const& text);

/// Writes out the short names, such as `@vti`, of the long paths in a line.
std::string withFullPaths(std::string line);

/// A switch that uses everything at once: static, controller and dynamic bindings, VRFs, a router
/// with ports, an uplink and routes, hosts and ARP, BFD, an access list, and MLAG as the primary.
class FullSwitchTest : public SwitchTest {
protected:
    /// All that the other agents and the controller write, each entity before its contents.
    static Lines const& inputs();

    /// Runs the loop and answers as the internal-VLAN allocator, until neither has more to do.
    void settle();
    /// The internal-VLAN allocator's other manner: it answers when it likes, in any order, also a
    /// request that was withdrawn meanwhile, sometimes two sources of one VNI at once, and withdraws
    /// late. It grants only what was asked for. Each call gives an answer or none, through `apply`.
    void answerLate(std::mt19937& random, std::function<void(std::string const&)> const& apply);
    /// A new agent that has settled on `inputs`.
    void bringUp();
    /// Plays a history as the churn prints it: lines of the host's language, which `apply` carries out,
    /// and "# settle", "# run", "# crash", "# start" and "# all inputs of the full switch again". `after`
    /// hears of each line, of either kind, once it is carried out.
    void playHistory(std::string const& history, std::function<void(std::string const&)> const& apply,
                     std::function<void(std::string const&)> const& after = {});

    /// The lines that only `before` has, marked "-", and those that only `after` has, marked "+".
    static Lines difference(std::string const& before, std::string const& after);

    /// Whether a line of `get` is of what the agent writes, or what the internal-VLAN allocator
    /// answers it: what a fresh start begins without.
    static bool isOutput(std::string const& line);
    /// Starts a new agent on the inputs of this one alone and returns what it settles on. The old one
    /// is gone then.
    std::string freshStart();
    /// What `get` printed, with each VLAN that a dynamic source binds named by the VNI that it
    /// carries, such as "#5001", in what the agent writes: two agents may well give one VNI different
    /// VLANs.
    static std::string byWhatVlansCarry(std::string const& text);

private:
    /// The requests that were made and have had no grant since.
    std::set<std::pair<std::string, std::string>> unanswered_;
};

}  // namespace Testing
