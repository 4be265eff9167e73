/*
 * Judges whether two printed agent states differ only in accepted ways. An End splits its text
 * into lines and indexes the VLAN bindings once, and its queries then only read those members. The
 * comparing functions take lines marked - or + and look up both ends to judge them. unexplained
 * drops the lines that a table entry accounts for, while withoutHeldAlike drops those on how a
 * VLAN is held and bindings that differ only by source.
 */
#include "tests/whole/Ends.h"

#include <sstream>

namespace Testing {

End::End(std::string const& text) : lines_(linesOf(text)) {
    static std::regex const binding(
        R"(set interface/status/eth/vxlan/vtiStatus\[\w+\]/vlanToVniMap\[(#?\d+)\] \{'vni': (\d+), .*)");
    for (std::string const& line : lines_) {
        if (std::smatch m; std::regex_match(line, m, binding)) {
            // For vlanToVniMap[1001] {'vni': 5001, ...}, vniOn_ maps 1001 to 5001 and vlansOf_
            // maps 5001 to {1001}. A later line for the same VLAN overwrites vniOn_, whereas
            // vlansOf_ keeps both entries.
            vniOn_[m[1]] = m[2];
            vlansOf_[m[2]].insert(m[1]);
        }
    }
}

bool End::has(std::string const& start) const {
    return std::ranges::any_of(lines_, [&](std::string const& line) { return line.starts_with(start); });
}

bool End::hasVtiStatus(std::string const& attribute) const {
    return std::ranges::any_of(lines_, [&](std::string const& line) {
        // The leading ]/ puts the attribute right after a key and the trailing blank ends its
        // name, so a longer name that starts alike does not count.
        return line.starts_with("set interface/status/eth/vxlan/vtiStatus[") &&
               line.find("]/" + attribute + " ") != std::string::npos;
    });
}

bool End::serves(std::string const& vti) const {
    return has(Mdl::concat("add interface/status/eth/vxlan/vtiStatus[", vti, "]"));
}

bool End::isLocalPort(std::string const& router, std::string const& ip) const {
    std::string const entry = Mdl::concat("/zephiIpPortTable[", router, "]/ipPortEntry[", ip, "] ");
    return std::ranges::any_of(lines_, [&](std::string const& line) {
        return line.starts_with("set vxlan/status/vxlanStatus[") && line.find(entry) != std::string::npos &&
               line.ends_with("'forLocalConfig': True}");
    });
}

std::string End::vniOn(std::string const& vlan) const {
    return vniOn_.contains(vlan) ? vniOn_.at(vlan) : "";
}

std::set<std::string> End::vlansOf(std::string const& vni) const {
    return vlansOf_.contains(vni) ? vlansOf_.at(vni) : std::set<std::string>{};
}

std::set<std::string> End::dynamicVlansOf(std::string const& source) const {
    std::string const start = "set bridging/input/dynvlan/vlan/" + source + "/vlans '";
    auto const line = std::ranges::find_if(lines_, [&](std::string const& l) { return l.starts_with(start); });
    // start takes in the opening quote and the last character, the closing quote, is cut off: from
    // 10-12,20' vlanSet gets 10-12,20.
    if (line != lines_.end()) return vlanSet(line->substr(start.size(), line->size() - start.size() - 1));
    // Or a line a member.
    std::string const member = "set bridging/input/dynvlan/vlan/" + source + "/vlans has ";
    std::set<std::string> vlans;
    for (std::string const& l : lines_) {
        if (l.starts_with(member)) vlans.insert(l.substr(member.size()));
    }
    return vlans;
}

Lines unexplained(Lines differences, Ends const& ends, std::span<Kept const> kept) {
    std::erase_if(differences, [&](std::string const& line) {
        return std::ranges::any_of(kept, [&](Kept const& k) {
            std::smatch m;
            // The pattern must match the whole line, its mark included. An entry whose applies
            // refuses leaves the line to the other entries.
            return std::regex_match(line, m, k.lines) && k.applies(ends, m);
        });
    });
    return differences;
}

// What tells apart how a VLAN is held: a request, a grant, the mark of an adopted VLAN, the source
// whose dynamic VLANs include it, and the source of the binding.
namespace {

std::regex const request(
    R"([-+] set bridging/input/internalvlan/config/config\[\{'key': '(\d+)', 'source': '(\w*)'\}\] True)");
std::regex const grant(
    R"([-+] set bridging/internalvlan/status/status\[\{'key': '(\d+)', 'source': '(\w*)'\}\] (#?\d+))");
std::regex const mark(
    R"([-+] set bridging/input/internalvlan/config/preferred\[\{'key': '(\d+)', 'source': '(\w*)'\}\] (#?\d+))");
std::regex const dynamicVlans(R"([-+] set bridging/input/dynvlan/vlan/(\w+)/vlans (?:'[\d,-]*'|has #?\d+))");
std::regex const dynamicSource(
    R"((set interface/status/eth/vxlan/vtiStatus\[\w+\]/vlanToVniMap\[#?\d+\] \{'vni': (\d+), 'source': )'(bfd|lr|evpn)'\})");

/// Whether a line is one of how a VLAN is held, for a VLAN that carries the same VNI in both ends, by
/// a source that may hold it, or by the mark of a source that may hold it by an adoption.
bool holdsTheSameVlan(std::string const& line, Ends const& ends, MayHold const& mayHold, MayHold const& mayBeMarked) {
    auto const carries = [&](std::string const& vlan, std::string const& vni) {
        return ends.both([&](End const& end) { return end.vniOn(vlan) == vni; });
    };
    std::smatch m;
    if (std::regex_match(line, m, request)) {
        // A request names no VLAN, so the VNI's VLANs in both ends are compared instead. A VNI
        // that is bound in neither end does not qualify.
        std::set<std::string> const vlans = ends.minus.vlansOf(m[1]);
        return !vlans.empty() && vlans == ends.plus.vlansOf(m[1]) && mayHold(m[2], m[1]);
    }
    if (std::regex_match(line, m, grant)) return carries(m[3], m[1]) && mayHold(m[2], m[1]);
    if (std::regex_match(line, m, mark)) return carries(m[3], m[1]) && mayBeMarked(m[2], m[1]);
    if (std::regex_match(line, m, dynamicVlans)) {
        std::set<std::string> const running = ends.minus.dynamicVlansOf(m[1]);
        std::set<std::string> const restarted = ends.plus.dynamicVlansOf(m[1]);
        std::vector<std::string> moved;
        // Both sets have the same string order, as the algorithm needs. From {1001, 1002} and
        // {1002, 1003} it yields 1001 and 1003. If one of these fails the test below, no line of
        // this source is dropped here, not even one for another member.
        std::ranges::set_symmetric_difference(running, restarted, std::back_inserter(moved));
        return std::ranges::all_of(moved, [&](std::string const& vlan) {
            std::string const vni = ends.minus.vniOn(vlan);
            // vniOn gives an empty text in both ends for an unbound VLAN, which carries alone
            // would take for agreement.
            return !vni.empty() && carries(vlan, vni) && mayHold(m[1], vni);
        });
    }
    return false;
}

}  // namespace

Lines withoutHeldAlike(Lines const& differences, Ends const& ends, MayHold const& mayHold, MayHold const& mayBeMarked) {
    // A binding that only one end has is matched with one of the other end's by all but its source.
    auto const normalised = [&](std::string const& line) {
        std::smatch m;
        // Bindings of VLAN 10 to VNI 5001 by 'lr' in one end and by 'evpn' in the other both
        // become 'dynamic' and so match. A source that mayHold refuses stays in the text and still
        // tells the lines apart.
        bool const isHeldBinding = std::regex_search(line, m, dynamicSource) && mayHold(m[3], m[2]);
        return isHeldBinding ? std::regex_replace(line.substr(1), dynamicSource, "$1'dynamic'}") : line.substr(1);
    };
    std::multiset<std::string> removed, added;
    // Both sets are filled before a line is judged, because its counterpart may come later in the
    // list.
    for (std::string const& line : differences) (line.starts_with('-') ? removed : added).insert(normalised(line));
    Lines left;
    for (std::string const& line : differences) {
        if (holdsTheSameVlan(line, ends, mayHold, mayBeMarked)) continue;
        auto const& other = line.starts_with('-') ? added : removed;
        if (!other.contains(normalised(line))) left.push_back(line);
    }
    return left;
}

bool differOnlyInHowVlansAreHeld(Lines const& differences, Ends const& ends, MayHold const& mayHold,
                                 MayHold const& mayBeMarked) {
    return withoutHeldAlike(differences, ends, mayHold, mayBeMarked).empty();
}

std::set<std::string> vlanSet(std::string const& text) {
    std::set<std::string> vlans;
    std::istringstream ranges(text);
    for (std::string range; std::getline(ranges, range, ',');) {
        auto const dash = range.find('-');
        if (dash == std::string::npos) {
            vlans.insert(range);
            continue;
        }
        // stoi stops at the dash, so 10-12 gives 10 and 12 and inserts 10, 11 and 12. A range that
        // ends below its start adds nothing, and text without a leading number makes stoi throw.
        for (int vlan = std::stoi(range), last = std::stoi(range.substr(dash + 1)); vlan <= last; ++vlan) {
            vlans.insert(std::to_string(vlan));
        }
    }
    return vlans;
}

}  // namespace Testing
