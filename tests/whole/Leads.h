#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/whole/Ends.h"

namespace Testing {

/// What begins a line of an end that gives the request of a VRF in the agent's own table.
inline constexpr char const* vrfRequestLine = "the request of a VRF in the agent's own table: ";

/// What begins a line of an end that gives a VNI's merged request, the one in force, in the agent.
inline constexpr char const* mergedRequestLine = "the merged request in the agent: ";

/// The requests for a VNI that an end's inputs make, as the agent's sources write them: the RIB's, the
/// router's of its local ports, BFD's, and that of a VRF that a VTI binds to the VNI. Several VRFs of
/// one VNI take turns at one request, and the router's takes the MAC of the port that it handled
/// last, so each member is one way in which the requests may stand together.
std::vector<std::vector<Vxlan::VniSviInfo>> requestsFor(End const&, std::string const& vni);

/// The priority of the requests that lead, which no other request for the VNI outranks; none for a
/// VNI that nothing asks for.
std::optional<Vxlan::VniSviInfo::VniPriority> leadingPriority(End const&, std::string const& vni);
/// Whether a source has a request for the VNI at that priority.
bool asksAt(End const&, std::string const& source, std::string const& vni, Vxlan::VniSviInfo::VniPriority);

/// The SVIs that the requests for a VNI may make, whatever the order in which they came: each is
/// that of a merge of the requests that agree with the one that leads, in the form of `sviOn`.
std::set<std::string> svisThatMayLead(End const&, std::string const& vni);
/// The SVI that the agent's merged request for the VNI asks for, in the form of `sviOn`; empty
/// when the end tells none.
std::string sviOfMergedRequest(End const&, std::string const& vni);
/// What an end's SVI on a VLAN is: its source, VRF, routing flags and addresses, as one text;
/// empty for none.
std::string sviOn(End const&, std::string const& vlan);

}  // namespace Testing
