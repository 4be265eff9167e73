#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/ramtab/Table.h"
#include "platform/wirekit/Address.h"
#include "platform/wirekit/IntfId.h"

// clang-format off
namespace Arp::Table {

inline constexpr std::uint32_t noVrfId = 0xffffffff;

struct ArpKey {
    MDL_ORDERED_VALUE(ArpKey,
        (vrfId, std::uint32_t, noVrfId),
        (intf, Wirekit::IntfId),  // on which the address was resolved
        (addr, Wirekit::IpGenAddr))
};

struct ArpEntry {
    MDL_VALUE(ArpEntry,
        (key, ArpKey),
        (mac, Wirekit::EthAddr),
        (isStatic, bool),
        (flags, std::uint8_t))
};

/// The ARP table in shared memory.
class Status : public Ramtab::Table<> {
    MDL_ENTITY(Status, Ramtab::Table<>,
        (table, arpEntry, ArpEntry, ArpKey, ArpEntry, key))
};

}  // namespace Arp::Table
