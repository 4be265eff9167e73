#pragma once

#include "platform/mdl/Mdl.h"
#include "platform/ramtab/Table.h"
#include "platform/wirekit/Address.h"

// clang-format off
namespace L2Rib {

enum class Source : std::uint32_t { none = 0, controller = 2 };

/// One source's remote hosts, in shared memory.
class HostInput : public Ramtab::Table<> {
    MDL_ENTITY(HostInput, Ramtab::Table<>,
        (map, host, Host, Wirekit::EthAddr, Wirekit::IpAddr))  // the VTEP behind which the host is
};

/// Announces a source's host table to the layer-2 RIB.
class SourceDirEntry : public Mdl::Entity {
    MDL_ENTITY(SourceDirEntry, Mdl::Entity,
        (scalar, hostTableRamtabPath, HostTableRamtabPath, Mdl::String8),
        (scalar, hostTableLen, HostTableLen, std::uint32_t),
        (scalar, source, Source, Source),
        (scalar, initialized, Initialized, bool))  // the table is to be read
};

}  // namespace L2Rib
