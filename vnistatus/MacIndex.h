#pragma once

#include <set>
#include <vector>

#include "platform/mdl/Map.h"
#include "platform/wirekit/Address.h"

namespace Vxlan {

/// The MAC of each key, and the way back from a MAC to all of its keys.
template <class Key>
class MacIndex {
public:
    void set(Key const& key, Wirekit::EthAddr mac) {
        erase(key);
        macByKey_.set(key, mac);
        keysByMac_.emplace(mac, key);
    }

    void erase(Key const& key) {
        if (auto const mac = macByKey_.take(key)) keysByMac_.erase({*mac, key});
    }

    Mdl::Map<Key, Wirekit::EthAddr> const& macByKey() const { return macByKey_; }

    /// A copy, so that the caller may change the index as it goes.
    std::vector<Key> keysOf(Wirekit::EthAddr mac) const {
        std::vector<Key> keys;
        for (auto pair = keysByMac_.lower_bound(mac); pair != keysByMac_.end() && pair->first == mac; ++pair) {
            keys.push_back(pair->second);
        }
        return keys;
    }

private:
    using Pair = std::pair<Wirekit::EthAddr, Key>;
    struct ByMac {
        using is_transparent = void;
        bool operator()(Pair const& a, Pair const& b) const { return a < b; }
        bool operator()(Pair const& a, Wirekit::EthAddr mac) const { return a.first < mac; }
    };

    Mdl::Map<Key, Wirekit::EthAddr> macByKey_;
    std::set<Pair, ByMac> keysByMac_;
};

}  // namespace Vxlan
