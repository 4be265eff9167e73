#pragma once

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
    /// A new agent that has settled on `inputs`.
    void bringUp();

    /// The lines that only `before` has, marked "-", and those that only `after` has, marked "+".
    static Lines difference(std::string const& before, std::string const& after);
};

}  // namespace Testing
