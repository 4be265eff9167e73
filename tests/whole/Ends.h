#pragma once

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <span>

#include "tests/whole/FullSwitch.h"

namespace Testing {

/// One end of a comparison of two agents, as `get` prints it. A VLAN is a number or, where the two
/// ends are compared by what their VLANs carry, a name such as "#5001".
class End {
public:
    explicit End(std::string const& text);

    Lines const& lines() const { return lines_; }
    /// Whether a line begins with `start`.
    bool has(std::string const& start) const;
    /// Whether a line of a VTI's status sets `attribute`, such as "vrfToVniMap[red]".
    bool hasVtiStatus(std::string const& attribute) const;
    bool serves(std::string const& vti) const;
    bool isLocalPort(std::string const& router, std::string const& ip) const;

    /// The VNI that a VTI binds to the VLAN; empty for none.
    std::string vniOn(std::string const& vlan) const;
    std::set<std::string> vlansOf(std::string const& vni) const;
    /// The dynamic VLANs of a source.
    std::set<std::string> dynamicVlansOf(std::string const& source) const;

private:
    Lines lines_;
    std::map<std::string, std::string> vniOn_;
    std::map<std::string, std::set<std::string>> vlansOf_;
};

/// One agent's end, whose lines a difference marks "-", and another's, marked "+".
struct Ends {
    End minus, plus;

    /// The end that has the line of a difference, and the one that lacks it.
    End const& having(std::string const& difference) const { return difference.starts_with('-') ? minus : plus; }
    End const& lacking(std::string const& difference) const { return difference.starts_with('-') ? plus : minus; }

    bool either(auto const& holds) const { return holds(minus) || holds(plus); }
    bool both(auto const& holds) const { return holds(minus) && holds(plus); }
};

/// Where two agents may end otherwise on the same inputs: the lines that show it, and what the two
/// ends must be for the reason to apply to such a line.
struct Kept {
    char const* why;
    std::regex lines;
    bool (*applies)(Ends const&, std::smatch const& line);
};

/// The differences for which none of `kept` gives a reason.
Lines unexplained(Lines differences, Ends const&, std::span<Kept const> kept);

/// Whether a source (its text) may hold a VLAN for a VNI (its number), by its request and grant or by
/// the mark of an adoption.
using MayHold = std::function<bool(std::string const& source, std::string const& vni)>;

/// Whether the differences are only of how the same VLANs are held for the same VNIs: a request, a
/// grant, the source whose dynamic VLANs include it, and the source of the binding, each by a source
/// that may hold the VLAN, and the mark of a source that may hold it by an adoption. An agent that
/// adopts a binding that a VTI still carries holds the VLAN otherwise than one that asked for it and
/// was granted it.
bool differOnlyInHowVlansAreHeld(Lines const& differences, Ends const& ends, MayHold const& mayHold,
                                 MayHold const& mayBeMarked);
/// The differences but those of how the same VLANs are held.
Lines withoutHeldAlike(Lines const& differences, Ends const& ends, MayHold const& mayHold, MayHold const& mayBeMarked);

/// The members of a VLAN set's text, such as "10-12,20".
std::set<std::string> vlanSet(std::string const& text);

}  // namespace Testing
