/*
 * Converts a set of VLAN numbers to range text and back.
 */
#include "platform/brixutils/VlanIdSet.h"

#include "platform/mdl/TextReader.h"

namespace BrixUtils {

std::string VlanIdSet::multiRangeString() const {
    std::string text;
    for (unsigned vlan = 1; vlan <= maxVlan; ++vlan) {
        if (!members_[vlan]) continue;
        // Extends the run to its last member, so 10, 11, 12 and 20 become "10-12,20". Stopping at
        // maxVlan keeps the index inside the bitset.
        unsigned const first = vlan;
        while (vlan < maxVlan && members_[vlan + 1]) ++vlan;
        if (!text.empty()) text += ',';
        text += std::to_string(first);
        if (vlan > first) text.append("-").append(std::to_string(vlan));
    }
    return text;
}

bool computeVlanSet(std::string_view text, VlanIdSet& set) {
    set.doClear();
    if (text.empty()) return true;
    try {
        Mdl::TextReader reader(text);
        do {
            auto const first = reader.readInteger(1, VlanIdSet::maxVlan);
            // The first number is the lower bound of the second, so "12-10" is refused.
            auto const last = reader.accept("-") ? reader.readInteger(first, VlanIdSet::maxVlan) : first;
            for (auto vlan = first; vlan <= last; ++vlan) set.doAdd(static_cast<unsigned>(vlan));
        } while (reader.accept(","));
        reader.needEnd();
        return true;
    } catch (Mdl::RangeException const&) {
        // Ranges read before the fault are already in the set and must go.
        set.doClear();
        return false;
    }
}

}  // namespace BrixUtils
