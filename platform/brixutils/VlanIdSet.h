#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace BrixUtils {

/// A set of VLAN numbers, 1 to 4094. Its text is a list of ranges, such as "10-12,20".
class VlanIdSet {
public:
    static constexpr unsigned maxVlan = 4094;

    VlanIdSet() = default;
    /// From a range of the models' VLAN ids.
    template <class Vlans>
    explicit VlanIdSet(Vlans const& vlans) {
        for (auto const& vlan : vlans) doAdd(vlan.value());
    }

    void doAdd(unsigned vlan) { members_.set(vlan); }
    void doRemove(unsigned vlan) { members_.reset(vlan); }
    void doClear() { members_.reset(); }

    std::string multiRangeString() const;

private:
    std::bitset<maxVlan + 1> members_;
};

/// Makes `set` what `text` lists. A malformed text gives the empty set and false.
bool computeVlanSet(std::string_view text, VlanIdSet& set);

}  // namespace BrixUtils
