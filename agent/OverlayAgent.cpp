/*
 * Brings the agent up in two stages and takes it down again. `doInit` only requests the mounts;
 * `doMountsComplete` goes on once they are there, and fills the attributes in a fixed order:
 * shared memory, mounted entities, local entities, state machines. Each stage reads attributes
 * that the one before has set, so a step moved forward would work on pointers that are still
 * unset. The machines get their entities as constructor arguments and meet through the ones they
 * share. `doCleanup` and the destructor delete what was created here.
 */
#include "agent/OverlayAgent.h"

#include <cstdlib>

#include "Vxlan/VrfToIntfSm.h"
#include "agent/MountTable.h"
#include "dynsvi/DynSviSm.h"
#include "dynsvi/DynSviVtiSm.h"
#include "dynsvi/VtiSmUtils.h"
#include "lr/LogicalRouterSm.h"
#include "models/ReaderFdbStatusSm.h"
#include "periphery/VniAclSm.h"
#include "periphery/VxlanClientDirSm.h"
#include "platform/ramtab/Mount.h"
#include "platform/rapidlog/Rapidlog.h"
#include "vnistatus/VniStatusSm.h"
#include "vtepstatus/VtepStatusV2Sm.h"
#include "vti/VniMaps.h"
#include "vti/VtiSm.h"

MDL_TRACE_FACILITY("OverlayAgent");

namespace Vxlan::OvAgent {

MDL_REGISTER(OvAgent, ovAgentFactory, (doCleanup));

// Ends with the request for the mounts. Code that needs a mounted entity belongs in
// `doMountsComplete` or later, since no attribute points to one yet.
void OvAgent::doInit() {
    Mdl::ActivityFacility::activityManagerConfig()->useEpollIs(true);
    // Only the presence of the variable counts, so even an empty value turns the file off. The
    // file is opened ahead of the first `RAPIDLOG` below.
    if (!std::getenv("RAPIDLOG_DISABLE")) openTraceFile();
    MDL_TRACE(8, "OvAgent::doInit()");
    RAPIDLOG("doInit");

    auto const group = entityManager()->getMountGroup(this);
    // The paths come from `mountTable()` alone. A path added to `lookUpMountedEntities` or fetched
    // in `createStateMachines` needs its entry there too.
    for (Hubstore::Mount const& mount : mountTable()) group->doMount(mount);
    // The group is closed after the loop, when it holds the complete set of requests.
    group->doClose(false, "", 0.0);
}

void OvAgent::openTraceFile() const {
    // The same size goes to every level through `fill`, so the total grows with the number of
    // levels: four levels, for example, would take 128 KiB.
    constexpr std::uint32_t kibPerLevel = 32;
    constexpr std::size_t maxStringLength = 24;
    Rapidlog::SizeSpec sizes;
    sizes.fill(kibPerLevel);
    // Without a directory of its own, the process id keeps one run's file apart from another's.
    char const* const suffix = std::getenv("RAPIDLOGDIR") ? ".rlog" : "-%d.rlog";
    // For an agent named `A`, the file is `A.rlog` when `RAPIDLOGDIR` is set and `A-%d.rlog` when
    // it is not. This method tests only whether the variable is set and does not use its value.
    Rapidlog::initialize(name() + suffix, sizes, maxStringLength);
}

void OvAgent::doMountsComplete(Hubstore::MountStatus mountStatus, Mdl::Ptr<Hubstore::EntityManager> const& database) {
    MDL_TRACE(8, "OvAgent::doMountsComplete()");
    RAPIDLOG("doMountsComplete");
    // Stops before any attribute is filled, because the steps below dereference the mounted
    // entities without a check of their own.
    if (mountStatus != Hubstore::mountSuccess_) Mdl::fatal(name() + " cannot run: its mounts have failed");
    // True from here on means that the mounts have succeeded, not that the machines exist: they
    // are created further down.
    mountsCompleteIs(true);

    auto const sharedMemory = MdlRamtab::Mount::MountIs(database);
    mountSharedMemoryInputs(*sharedMemory);
    lookUpMountedEntities(*database);
    createLocalEntities();
    createStateMachines(*sharedMemory, *database);
    MDL_TRACE(8, "OvAgent::doMountsComplete(): done");
}

void OvAgent::mountSharedMemoryInputs(MdlRamtab::Mount& sharedMemory) {
    MdlRamtab::MountInfo const reader{.mode = MdlRamtab::MountInfo::Mode::reader};
    ramtabBridgingStatusIs(sharedMemory.doMount<Ramtab::Bridging::Status>("bridging/status", reader));
    // This is the process's own object, not a mounted one. `readerShim` is given it together with
    // the read-only shared-memory status, so both must be set before the shim is created.
    // `vniStatusSm` later takes this local object rather than the mounted one.
    bridgingStatusIs(Mdl::singleton<Bridging::Status>());
    readerShimIs(bridgingStatus(), ramtabBridgingStatus());

    arpStatusIs(sharedMemory.doMount<Arp::Table::Status>("arp/status", reader));
}

void OvAgent::announceHostTable(MdlRamtab::Mount& sharedMemory, L2Rib::SourceDirEntry& source) {
    // The length given for the `host` collection is the same attribute that is announced below as
    // `hostTableLen`. Both must stay equal, or whoever goes by the announcement would assume a
    // table of another size than the one mounted.
    MdlRamtab::MountInfo const writer{.mode = MdlRamtab::MountInfo::Mode::writer,
                                      .collections = {{"host", l2RibHostTableLen()}}};
    l2RibInputIs(sharedMemory.doMount<L2Rib::HostInput>(l2RibHostTableRamtabPath(), writer));
    // The entry names the table only after the mount above, so its path is not announced before
    // the agent has asked for the table.
    source.hostTableRamtabPathIs(l2RibHostTableRamtabPath());
    source.hostTableLenIs(l2RibHostTableLen());
    source.sourceIs(L2Rib::Source::controller);
}

void OvAgent::lookUpMountedEntities(Hubstore::EntityManager const& database) {
    // `T` is deduced from the attribute, constness included: `vtiConfigDir_` is a
    // `Ptr<VtiConfigDir const>`, so the entity is fetched as `VtiConfigDir const`. To change the
    // type or access of an entity, change its declaration in the header. The path is a plain
    // string, so the compiler cannot tell whether it fits the attribute.
    auto const lookUp = [&]<class T>(Mdl::Ptr<T>& attribute, char const* path) {
        attribute = database.getEntity<T>(path);
    };
    lookUp(vtiConfigDir_, "interface/config/eth/vxlan");
    lookUp(dynVtepConfigDir_, "vxlancontroller/version2/dynVtepConfig");
    lookUp(logicalRouterDir_, "vxlancontroller/version2/logicalRouter");
    lookUp(controllerVniBaseDir_, "vxlancontroller/version2/vni");
    lookUp(routeInputDir_, "routing/vrf/input/default/quarl");
    lookUp(errorStatusDir_, "interface/status/vxlan/errorStatus/version2");
    lookUp(aclIntfConfig_, "acl/intf/config/input/vxlan");
    lookUp(vtiStatusDir_, "interface/status/eth/vxlan");
    lookUp(ipStatusDir_, "ip/status");
    lookUp(bridgingInputConfig_, "bridging/input/config/vxlan");
    lookUp(bridgingAllowedVlan_, "bridging/input/dynvlan/allowedvlan/vxlan");
    lookUp(bridgingVlanIdSet_, "bridging/input/dynvlan/vlan/vxlan");
    lookUp(bridgingConfig_, "bridging/config");
    lookUp(bridgingHwCapabilities_, "bridging/hwcapabilities");
    lookUp(stpPortModeDir_, "stp/portMode/vxlan");
    lookUp(vxStatusDir_, "vxlan/status");
    lookUp(vxConfigDir_, "vxlan/config");
    lookUp(vxCounterConfigDir_, "vxlan/counterconfig");
    lookUp(vniStatusDirV2_, "vxlan/version2/vniStatusDir");
    lookUp(vtepStatusDirV2_, "vxlan/version2/vtepStatusDir");
    lookUp(fhrpAnygwMacStatus_, "routing/fhrp/vrMacStatus");
    lookUp(mlagStatus_, "mlag/status");
    lookUp(mlagConfig_, "mlag/config");
    lookUp(mlagVxlanStatus_, "mlag/vxlan/status");
    lookUp(fhrpDynAnygwConfigError_, "routing/fhrp/inputError/dynAnygwConfig/quarl");
    lookUp(fhrpDynAnygwConfig_, "routing/fhrp/input/dynAnygwConfig/quarl");
    lookUp(dynIpConfigErrDir_, "ip/inputError/dynIpConfig");
    lookUp(dynIpConfigDir_, "ip/input/dynIpConfig");
    lookUp(dynIp6ConfigErrDir_, "ip6/inputError/dynIpConfig");
    lookUp(dynIp6ConfigDir_, "ip6/input/dynIpConfig");
    lookUp(dynVlanIntfErrDir_, "interface/inputError/dynvlanintf");
    lookUp(dynVlanIntfDir_, "interface/input/dynvlanintf");
    lookUp(lRVniToLocalIpMap_, "vxlan/lRVniToLocalIpMap");
    lookUp(vxlanClientDir_, "vxlan/clientDir");
    lookUp(vrfToIntfMap_, "vxlan/vrfToIntfMap");
    // This and the next are the parent directories of the two `vxlan` entries looked up earlier.
    // `vtiSm` and `dynSviSm` are given the directories, not those single entries.
    lookUp(dynAllowedVlansDir_, "bridging/input/dynvlan/allowedvlan");
    lookUp(vlanIdSetDir_, "bridging/input/dynvlan/vlan/");
    lookUp(evpnRibVniConfig_, "vxlan/input/vniconfig/IpRib");
    lookUp(internalVlanConfigDir_, "bridging/input/internalvlan/config");
    lookUp(internalVlanStatusDir_, "bridging/internalvlan/status");
    lookUp(bfdTunnelAppConfig_, "bfd/config/vxlanTunnelApp/nsx");
    lookUp(bfdStatusPeer_, "bfd/status/peer");
    lookUp(dynL3ConfigDir_, "l3/intf/input/dynL3Config");
}

// Runs between the lookups and the machines: it reads `errorStatusDir`, `vtiStatusDir` and
// `vxStatusDir`, and the machines take what it creates.
void OvAgent::createLocalEntities() {
    // Created inside the mounted directory, unlike the entities below, which the agent owns
    // itself.
    errorStatusToQuarlIs(errorStatusDir()->createEntity<VxlanController::ErrorStatusV2>(VxlanController::serviceName));
    // Both this and the next must exist before `recoverVniMaps`, which gets them by reference to
    // fill.
    vniToVlanMapsIs("vniToVlanMaps");
    lRTransitVniDirIs("lRTransitVniDir");
    // The router is taken over before any VTI, and would find the switch without a single VNI.
    recoverVniMaps(*vtiStatusDir(), *vxStatusDir(), *vniToVlanMaps(), *lRTransitVniDir());
    dynVniConfigErrIs("");
    evpnCliVniConfigIs("evpncli");
    // Named with the source's own string, the same text that `sviSources()` lists for `bfd`.
    bfdVniConfigIs(stringValue(VniSource::bfd));
    // Shared by `vtiSm`, `dynSviSm` and `dynSviVtiSm`, while `pendingVniMap` below is shared by
    // `logicalRouterSm`, `dynSviSm` and `dynSviVtiSm`. Both must therefore exist before the first
    // machine does.
    dynVlanToVniMapIs();
    pendingVniMapIs();
}

// The order is also the order in which the machines hear of a change to an entity that they share.
void OvAgent::createStateMachines(MdlRamtab::Mount& sharedMemory, Hubstore::EntityManager const& database) {
    // For `pendingVniMap`, as an example of the order, this machine comes first, `dynSviSm` second
    // and `dynSviVtiSm` third.
    logicalRouterSmIs(logicalRouterDir(), routeInputDir(), vtiStatusDir(), vxStatusDir(), fhrpDynAnygwConfig(),
                      fhrpDynAnygwConfigError(), dynIpConfigDir(), dynIpConfigErrDir(), dynVlanIntfErrDir(),
                      dynVniConfigErr(), errorStatusToQuarl(), vniToVlanMaps(), lRTransitVniDir(), lRVniToLocalIpMap(),
                      pendingVniMap(), internalVlanConfigDir(), internalVlanStatusDir());

    vxlanClientDirSmIs(vxlanClientDir(), vtiStatusDir());

    auto const l2RibSource = database.getEntity<L2Rib::SourceDirEntry>("bridging/l2Rib/inputDir/quarl");
    // Comes before `vtiSm`, which receives the same source entry and so finds the host table
    // already announced in it.
    announceHostTable(sharedMemory, *l2RibSource);

    // Has to exist before `dynSviVtiSm`, which takes it as its first argument.
    vtiSmUtilsIs(vtiStatusDir());

    vtiSmIs(this, vtiConfigDir(), dynVtepConfigDir(), vtiStatusDir(), ipStatusDir(), Mdl::ActivityFacility::clock(),
            bridgingInputConfig(), bridgingConfig(), stpPortModeDir(), dynAllowedVlansDir(), vlanIdSetDir(),
            errorStatusDir(), vxConfigDir(), vxCounterConfigDir(), vxStatusDir(), mlagStatus(), mlagConfig(),
            dynVlanToVniMap(), evpnCliVniConfig(), vxlanClientDir(), l2RibSource, vniToVlanMaps(), lRTransitVniDir());

    vniStatusSmIs(vtiStatusDir(), vniStatusDirV2(), bridgingStatus(), bridgingConfig(), ipStatusDir(),
                  fhrpAnygwMacStatus(), vniToVlanMaps(), mlagStatus(), vtepStatusDirV2(),
                  database.getEntity<Routing::Fhrp::StatusV4>("routing/fhrp/status"), arpStatus(),
                  controllerVniBaseDir());

    vtepStatusV2SmIs(vtiStatusDir(), vtepStatusDirV2(), bridgingConfig(), dynVtepConfigDir(), bfdTunnelAppConfig(),
                     bfdStatusPeer(), bridgingHwCapabilities(), mlagStatus(), mlagVxlanStatus(), bfdVniConfig());

    // The last argument is read from the hardware capabilities at this moment, so that entity must
    // already be looked up; the other arguments pass entities or the agent itself.
    dynSviSmIs(this, bfdVniConfig(), vxStatusDir(), bridgingConfig(), mlagConfig(), mlagStatus(), vtiStatusDir(),
               mlagVxlanStatus(), pendingVniMap(), dynVlanIntfDir(), dynIpConfigDir(), dynIp6ConfigDir(),
               dynL3ConfigDir(), vlanIdSetDir(), dynAllowedVlansDir(), evpnCliVniConfig(), evpnRibVniConfig(),
               dynVniConfigErr(), internalVlanConfigDir(), dynVlanToVniMap(),
               bridgingHwCapabilities()->maxFrameSizeWithoutL2Encapsulation());
    // Until the agent held the manager nothing could arm the binding pass, so whatever was
    // configured before the start is still waiting for it.
    vtiSm()->triggerClock();

    dynSviVtiSmIs(vtiSmUtils(), pendingVniMap(), internalVlanConfigDir(), internalVlanStatusDir(), dynVlanToVniMap(),
                  vtiStatusDir(), mlagStatus(), mlagVxlanStatus());

    vniAclSmIs(vxConfigDir(), vtiStatusDir(), ipStatusDir(), aclIntfConfig(), vniToVlanMaps());

    // Every machine created in this method is given `vtiStatusDir`; this one stands last in their
    // order.
    vtiStatusDirSmIs(vtiStatusDir(), vrfToIntfMap());
}

// Deletes state machines only, and the router, which was created first, goes last. The owned
// entities that the machines share stay until the destructor, as do `readerShim`, `vtiSmUtils`,
// `vxlanClientDirSm` and `vtiStatusDirSm`.
void OvAgent::doCleanup() {
    MDL_TRACE(8, "OvAgent::doCleanup()");
    RAPIDLOG("doCleanup");
    vniAclSmDel();
    dynSviVtiSmDel();
    dynSviSmDel();
    vniStatusSmDel();
    vtiSmDel();
    vtepStatusV2SmDel();
    logicalRouterSmDel();
}

// Names every `machine` and `owned` attribute of the header, including those that `doCleanup`
// deletes, so a new one of either kind needs its line here. Plain `local` attributes are not
// named; `errorStatusToQuarl` is one of them, as it lies in a mounted directory.
OvAgent::~OvAgent() {
    readerShimDel();
    evpnCliVniConfigDel();
    dynVniConfigErrDel();
    logicalRouterSmDel();
    vtiSmDel();
    vtiSmUtilsDel();
    dynSviVtiSmDel();
    vniStatusSmDel();
    vtepStatusV2SmDel();
    vxlanClientDirSmDel();
    vniToVlanMapsDel();
    lRTransitVniDirDel();
    bfdVniConfigDel();
    dynVlanToVniMapDel();
    pendingVniMapDel();
    dynSviSmDel();
    vniAclSmDel();
    vtiStatusDirSmDel();
}

}  // namespace Vxlan::OvAgent
