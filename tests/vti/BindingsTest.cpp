/*
 * Checks how VLAN to VNI bindings from the static configuration, from controllers and from evpn
 * are merged into the one set that the VTI uses. Tests write configuration, call run() to let a
 * binding pass happen, and compare the published state through small text helpers such as bound()
 * and refused(). The same pass feeds the reverse VNI map, the trunk's allowed VLANs, the
 * controllers' error records and the BFD VLAN. Trunk group membership is different: changes to a
 * VLAN's groups are checked at once, with no pass between.
 */
#include "tests/support/Switch.h"
#include "vti/VtiSm.h"

namespace Testing {
namespace {

using Bridging::SwitchportMode;
using Bridging::VlanId;
using Mlag::MlagState;
using testing::EndsWith;
using Wirekit::IntfId;
using Texts = std::vector<std::string>;

/// A controller client with trunk ports Ethernet1 and 2, and Ethernet3 in access VLAN 30.
class Bindings : public SwitchTest {
protected:
    // Tests that call reset() to begin again have to call configure() themselves, since this runs
    // once for each test.
    Bindings() { configure(); }

    void configure() {
        addVti()->controllerClientModeIs(true);
        addSwitchport("Ethernet1", SwitchportMode::trunk);
        addSwitchport("Ethernet2", SwitchportMode::trunk);
        addSwitchport("Ethernet3", SwitchportMode::access, 30);
    }

    /// Mlag7 is Port-Channel70. The peers talk on Port-Channel1, in VLAN 4094.
    void configureMlag(MlagState state) {
        addSwitchport("Port-Channel1", SwitchportMode::trunk);
        addSwitchport("Port-Channel70", SwitchportMode::trunk);
        // The peer link and the VLAN of the local interface are both closed to bindings while MLAG
        // is on. Port-Channel70 is the local member that a controller means by Mlag7.
        mlagConfig()->peerLinkIntfIs(IntfId("Port-Channel1"));
        mlagConfig()->localInterfaceIs(IntfId("Vlan4094"));
        mlagConfig()->intfConfigIs("Port-Channel70", "7");
        mlagStatus()->mlagStateIs(state);
    }

    // Adds to what is bound already and removes nothing. The whole map is written before the one
    // run(), so its entries are judged together and not one after the other.
    void bind(std::map<VlanId, Vxlan::VniOrNone> const& bindings) {
        for (auto const& [vlan, vni] : bindings) vtiConfig()->vlanToVniMapIs(vlan, vni);
        run();
    }
    void unbind(VlanId vlan) {
        vtiConfig()->vlanToVniMapDel(vlan);
        run();
    }

    /// "VLAN=VNI", and the source unless the binding is static.
    std::string bound() const {
        std::string text;
        for (auto const& [vlan, pair] : vtiStatus()->vlanToVniMap()) {
            text +=
                Mdl::concat(text.empty() ? "" : " ", vlan, "=", pair.vni, pair.source.empty() ? "" : ":", pair.source);
        }
        return text;
    }

    /// "SOURCE PORT VLAN=VNI" for each binding of which the controller is told that it was refused.
    Texts refused() const {
        Texts records;
        for (auto const& [source, entry] : agent().errorStatusDir()->entityRef()) {
            // Records are kept by port, so a refused pair that names no port does not appear here.
            for (auto const& [port, error] : Mdl::dynamicCast<VxlanController::ErrorStatusV2>(entry)->portError()) {
                for (auto const& [vlan, vni] : error->vlanVniError()) {
                    records.push_back(Mdl::concat(source, " ", port, " ", vlan, "=", vni));
                }
            }
        }
        return records;
    }

    // The reverse of bound(): a VNI has one VLAN here, which is why two VLANs can't share one.
    auto vniToVlan() const { return agent().vniToVlanMaps()->vtiVniToVlanMap(vti)->vniToVlanMap(); }
    auto trunk() const { return agent().bridgingInputConfig()->switchIntfConfig(vti); }
    auto allowedVlans() const { return agent().bridgingAllowedVlan()->vlans(); }
};

TEST_F(Bindings, ThoseConfiguredBeforeTheStartAreProgrammed) {
    // VNI 0 is a binding like the others, while none is the absence of one, so VLAN 11 is
    // programmed and VLAN 12 is not.
    bind({{10, 10010}, {11, 0}, {12, Vxlan::VniOrNone::none}, {20, 10020}});
    start();
    EXPECT_EQ(bound(), "10=10010 11=0 20=10020");
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(0, 11), Pair(10010, 10), Pair(10020, 20)));
    EXPECT_EQ(trunk()->trunkAllowedVlans(), "10-11,20");
    // These three groups are on the trunk without any VLAN asking for them.
    EXPECT_THAT(trunk()->trunkGroup().keys(), ElementsAre("bfd", "evpn", "lr"));

    unbind(11);
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(10010, 10), Pair(10020, 20)));
    EXPECT_EQ(trunk()->trunkAllowedVlans(), "10,20");
}

TEST_F(Bindings, VnisCanSwapAndMoveInOnePass) {
    start();
    bind({{10, 100}, {20, 200}});
    // VNI 200 goes to VLAN 10 while VLAN 20 still has it from the pass before. Handling the VLANs
    // singly could make the removal of VLAN 20's old entry wipe out the new 200 to 10, or take the
    // swap for a conflict.
    bind({{10, 200}, {20, 100}});
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(100, 20), Pair(200, 10)));
    // A mixed move: VNI 100 changes from VLAN 20 back to VLAN 10, VNI 200 disappears and VNI 300
    // is new.
    bind({{10, 100}, {20, 300}});
    EXPECT_THAT(vniToVlan(), ElementsAre(Pair(100, 10), Pair(300, 20)));
}

TEST_F(Bindings, APassThatChangesNoTrunkGroupLeavesThemAllAlone) {
    struct TrunkSpy : Spy<Bridging::Input::SwitchIntfConfig> {
        void onTrunkGroup(Mdl::String8 const& name) override { record(name); }
    };
    start();
    Texts writes;
    // The spy records into writes, which is declared first so that it outlives the spy. VLAN 10
    // has no groups, so the pass that binds it has no reason to write even an unchanged one.
    auto const spy = spyOn<TrunkSpy>(trunk(), writes);
    bind({{10, 100}});
    EXPECT_THAT(writes, IsEmpty());
}

TEST_F(Bindings, ConflictsAreSettledByPriorityAndEqualsBothLose) {
    struct Offer {
        std::string source;  // empty for a static binding, "evpn" for a dynamic VLAN
        // Matters for a controller's offer alone. Empty means a pair without a port, which can
        // still win or conflict but gets no error record.
        std::string port;
        VlanId vlan;
        Vxlan::Vni vni;
    };
    struct Case {
        std::vector<Offer> offers;
        std::string bound;
        Texts refused;
        // The end of the single log line expected. When two equals clash, one line covers both:
        // for 10=100 from a and 10=200 from b it names b's pair and quotes a's in brackets.
        std::string log;
    };
    // Static bindings beat a controller's, and those beat evpn's, whatever the VLAN numbers: a's
    // VLAN 40 wins VNI 500 over evpn's VLAN 30. Offers of equal rank that clash cancel each other,
    // even within one source. Identical pairs do not clash: the binding is shown as static if one
    // of them is, or else under the source that sorts first, so a is named although b offered
    // earlier.
    std::vector<Case> const cases{
        {{{"", "", 10, 100}, {"", "", 20, 100}, {"", "", 30, 300}}, "30=300", {}, ""},
        {{{"", "", 10, 100}, {"a", "Ethernet1", 10, 100}}, "10=100", {}, ""},
        {{{"b", "Ethernet1", 10, 100}, {"a", "Ethernet2", 10, 100}}, "10=100:a", {}, ""},
        {{{"", "", 10, 100}, {"a", "Ethernet1", 10, 200}},
         "10=100",
         {},
         "log 6 VXLAN_DYNA_VLANVNI_CONFLICT_CLI_VLAN: Dynamic VLAN to VNI mapping (10 to 200) from a on VTI Vxlan1 has "
         "been ignored because VLAN 10 has explicitly been mapped to a different VNI (100)."},
        {{{"", "", 10, 100}, {"a", "Ethernet1", 20, 100}},
         "10=100",
         {"a Ethernet1 20=100"},
         "(20 to 100) from a on VTI Vxlan1 has been ignored because VNI 100 has explicitly been mapped by a different "
         "VLAN (10)."},
        {{{"a", "Ethernet1", 10, 100}, {"b", "Ethernet2", 10, 200}},
         "",
         {"a Ethernet1 10=100", "b Ethernet2 10=200"},
         "(10 to 200) from b on VTI Vxlan1 has been ignored because it conflicts with other dynamic mappings (10 to "
         "100 "
         "from a)."},
        {{{"a", "", 10, 100}, {"a", "Ethernet1", 20, 100}}, "", {"a Ethernet1 20=100"}, "(10 to 100 from a)."},
        {{{"a", "Ethernet1", 40, 500}, {"evpn", "", 30, 500}}, "40=500:a", {}, "by a different VLAN (40)."},
        {{{"a", "Ethernet1", 40, 400}, {"evpn", "", 40, 500}}, "40=400:a", {}, "to a different VNI (400)."},
        {{{"evpn", "", 10, 100}, {"evpn", "", 20, 100}}, "", {}, "(10 to 100 from evpn)."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(&c - cases.data());
        // A fresh switch for each row, so that no offer, error record or log line of the row
        // before has a part in the result.
        reset();
        configure();
        start();
        for (Offer const& offer : c.offers) {
            if (offer.source.empty()) {
                vtiConfig()->vlanToVniMapIs(offer.vlan, offer.vni);
            } else if (offer.source == "evpn") {
                agent().dynVlanToVniMap()->vlanToVniMapIs(offer.vlan, {offer.vni, offer.source});
            } else {
                controllerConfig(offer.source)->vlanToVniMapIs({offer.port, offer.vlan}, offer.vni);
            }
        }
        // One pass for all the offers, so the order in which they were written can't decide who
        // wins.
        run();
        EXPECT_EQ(bound(), c.bound);
        EXPECT_EQ(refused(), c.refused);
        // The evpn offers above all lose, so none of their VLANs may be listed as dynamic.
        EXPECT_EQ(value("bridging/input/dynvlan/vlan/evpn/vlans"), "''");
        if (c.log.empty()) {
            EXPECT_THAT(takeLogs(), IsEmpty());
        } else {
            EXPECT_THAT(takeLogs(), ElementsAre(EndsWith(c.log)));
        }
    }
}

TEST_F(Bindings, AControllersPairMustSuitItsPort) {
    struct Case {
        VxlanController::PortVlanPairV2 pair;
        std::string bound;
        std::string log;
    };
    // VLAN 0 stands for the access port's own VLAN, so {"Ethernet3", 0} binds VLAN 30. A pair
    // without a port is judged as if for a trunk. Mlag7 is looked up as its member Port-Channel70.
    // Mlag8, which has no member, the peer link and Ethernet4, which is given no access VLAN, are
    // passed over without a log line.
    std::vector<Case> const cases{
        {{"Ethernet1", 10}, "10=100:quarl", ""},
        {{"Ethernet3", 0}, "30=100:quarl", ""},
        {{"", 10}, "10=100:quarl", ""},
        {{"Mlag7", 10}, "10=100:quarl", ""},
        {{"Mlag8", 10}, "", ""},
        {{"Port-Channel1", 10}, "", ""},
        {{"Ethernet4", 0}, "", ""},
        {{"eth0", 10}, "", "from quarl has been ignored: unknown interface name eth0."},
        {{"Ethernet9", 10}, "", "unknown interface name Ethernet9."},
        {{"Ethernet3", 10}, "", "a non-zero VLAN config cannot be applied to an access port."},
        {{"Ethernet1", 0}, "", "a zero VLAN config cannot be applied to a trunk port."},
        {{"", 0}, "", "a zero VLAN config cannot be applied to a trunk port."},
        {{"Ethernet1", 1006}, "", "VLAN 1006 has already been allocated internally."},
        {{"Ethernet1", 4094}, "", "VLAN 4094 has already been allocated to the MLAG peer link SVI."},
    };
    configureMlag(MlagState::primary);
    // No access VLAN is given here, unlike Ethernet3's 30.
    addSwitchport("Ethernet4", SwitchportMode::access);
    bridgingConfig()->vlanConfigIs(1006)->internalIs(true);
    start();
    // Each row replaces the pair of the row before, and the pass that judges it follows from that: the
    // pair that goes sets it off, or the one that comes. A name that is no interface, or an MLAG interface
    // without a member here, sets off none.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.pair);
        controllerConfig()->vlanToVniMapDelAll();
        controllerConfig()->vlanToVniMapIs(c.pair, 100);
        // Discards what has been logged so far, so that the lines checked below come from this
        // row's pass.
        takeLogs();
        run();
        EXPECT_EQ(bound(), c.bound);
        if (c.log.empty()) {
            EXPECT_THAT(takeLogs(), IsEmpty());
        } else {
            EXPECT_THAT(takeLogs(), ElementsAre(EndsWith(c.log)));
        }
    }
}

TEST_F(Bindings, InternalVlansAndThePeerLinksAreNotBoundStatically) {
    configureMlag(MlagState::inactive);
    bridgingConfig()->vlanConfigIs(1006)->internalIs(true);
    // Written before the start. VLAN 1006 is refused because it is internal, but 4094 is accepted,
    // as an inactive MLAG reserves no VLAN.
    bind({{1006, 100}, {4094, 200}});
    start();
    EXPECT_EQ(bound(), "4094=200");
    EXPECT_THAT(takeLogs(), ElementsAre(HasSubstr("VXLAN_STATIC_VLANVNI_INVALID_CONFIG_INTERNAL")));

    // Negotiating is enough to reserve the peer link's VLAN, so a binding that was already in use
    // is withdrawn.
    mlagStatus()->mlagStateIs(MlagState::negotiating);
    run();
    EXPECT_EQ(bound(), "");
    // Contains leaves room for other lines of the same pass, such as a repeated refusal of VLAN
    // 1006.
    EXPECT_THAT(takeLogs(), Contains(HasSubstr("VXLAN_STATIC_VLANVNI_INVALID_CONFIG_PEERLINK")));

    // The reservation comes from a Vlan interface, not from the number in the name, so
    // Loopback4094 frees VLAN 4094 again.
    mlagConfig()->localInterfaceIs(IntfId("Loopback4094"));
    run();
    EXPECT_EQ(bound(), "4094=200");
}

TEST_F(Bindings, ARefusalIsReconsideredWhenTheVlanOrTheMlagMemberChanges) {
    configureMlag(MlagState::primary);
    controllerConfig()->vlanToVniMapIs({"Mlag7", 20}, 200);
    vtiConfig()->vlanToVniMapIs(10, 100);
    start();
    // Each call builds on the state that the calls before it left, so their order matters.
    auto const boundAfter = [&](std::string const& line) {
        script(line + "\nrun");
        return bound();
    };
    // The VLAN entry has to exist before its internal flag can be set, and by itself it changes no
    // binding.
    script("add bridging/config/vlanConfig[10]");
    EXPECT_EQ(boundAfter("set bridging/config/vlanConfig[10]/internal True"), "20=200:quarl");
    EXPECT_EQ(boundAfter("del bridging/config/vlanConfig[10]"), "10=100 20=200:quarl");
    // Without the member Mlag7 means no local port, so quarl's pair for VLAN 20 drops out until
    // the member is set again.
    EXPECT_EQ(boundAfter("del mlag/config/intfConfig[Port-Channel70]"), "10=100");
    EXPECT_EQ(boundAfter("set mlag/config/intfConfig[Port-Channel70] '7'"), "10=100 20=200:quarl");
}

TEST_F(Bindings, APortIsFollowedHoweverAPairCameToMeanIt) {
    std::string const pairs = "vxlancontroller/version2/dynVtepConfig/quarl/vtepConfig[Vxlan1]/vlanToVniMap";
    std::string const mlagUp = "set mlag/status/mlagState 3";
    std::string const member = "set mlag/config/intfConfig[Port-Channel5] '7'";
    // The same MLAG port also has the pair 20=200. Its mode decides which one applies: in access
    // mode VLAN 0 gives 30=0 or 31=0, and as a trunk it gives 20=200.
    std::string const access = "set " + pairs + "[{'port': 'Mlag7', 'vlan': 0}] 0";
    std::string const alias = pairs + "[{'port': 'Port-Channel5', 'vlan': 40}]";
    // The pair, the membership and the MLAG state arrive in different orders, since each of them
    // can be the last piece that ties Mlag7 to Port-Channel5. The last row also names the port
    // directly and takes that pair away again, which must not stop the port being followed through
    // Mlag7.
    for (Texts const& arrivals : {Texts{access, member, mlagUp},
                                  {access, mlagUp, member},
                                  {mlagUp, member, access},
                                  {mlagUp, member, access, "set " + alias + " 400", "del " + alias}}) {
        SCOPED_TRACE(testing::PrintToString(arrivals));
        reset();
        configure();
        addSwitchport("Port-Channel5", SwitchportMode::access, 30);
        controllerConfig()->vlanToVniMapIs({"Mlag7", 20}, 200);
        start();
        // A pass after each line makes the agent settle on every half-finished state in turn.
        for (std::string const& line : arrivals) script(line + "\nrun");
        EXPECT_EQ(bound(), "30=0:quarl");
        addSwitchport("Port-Channel5", SwitchportMode::access, 31);
        run();
        EXPECT_EQ(bound(), "31=0:quarl");
        addSwitchport("Port-Channel5", SwitchportMode::trunk);
        run();
        EXPECT_EQ(bound(), "20=200:quarl");

        // A port that no pair means any more costs no pass.
        mlagConfig()->intfConfigDelAll();
        run();
        addSwitchport("Port-Channel5", SwitchportMode::access, 30);
        EXPECT_FALSE(Mdl::ActivityFacility::turn(0.0));
    }
}

TEST_F(Bindings, TheControllersVlansAreAllowedOnTheirLocalTrunkPorts) {
    configureMlag(MlagState::primary);
    start();
    auto const controller = controllerConfig();
    controller->vlanToVniMapIs({"Ethernet1", 10}, 100);
    controller->vlanToVniMapIs({"Ethernet1", 11}, 110);
    controller->vlanToVniMapIs({"Mlag7", 10}, 100);
    controller->vlanToVniMapIs({"Ethernet3", 0}, 300);
    run();
    // Ethernet3 is an access port, so its pair is bound to VLAN 30 but is missing from the allowed
    // VLANs here and from the VLAN set below. Mlag7 shows up under its member's name.
    EXPECT_THAT(allowedVlans(), ElementsAre(Pair(IntfId("Ethernet1"), "10-11"), Pair(IntfId("Port-Channel70"), "10")));
    EXPECT_EQ(agent().bridgingVlanIdSet()->vlans(), "10-11");

    addSwitchport("Ethernet3", SwitchportMode::access, 31);
    run();
    EXPECT_EQ(bound(), "10=100:quarl 11=110:quarl 31=300:quarl");

    // Removing the port's configuration drops its entry while the controller's pairs stay, so
    // putting the port back restores the entry without a new pair.
    bridgingConfig()->switchIntfConfigDel("Ethernet1");
    run();
    EXPECT_THAT(allowedVlans(), ElementsAre(Pair(IntfId("Port-Channel70"), "10")));
    addSwitchport("Ethernet1", SwitchportMode::trunk);
    run();
    EXPECT_THAT(allowedVlans(), SizeIs(2));

    // Leaving client mode withdraws the controller's bindings and everything derived from them,
    // although its configuration is still there.
    vtiConfig()->controllerClientModeIs(false);
    run();
    EXPECT_EQ(bound(), "");
    EXPECT_THAT(allowedVlans(), IsEmpty());
    EXPECT_EQ(agent().bridgingVlanIdSet()->vlans(), "");
}

TEST_F(Bindings, AnErrorRecordGoesWithItsConflict) {
    bind({{1, 100}, {2, 200}});
    controllerConfig()->vlanToVniMapIs({"Ethernet1", 10}, 100);
    controllerConfig()->vlanToVniMapIs({"Ethernet1", 20}, 200);
    start();
    EXPECT_THAT(refused(), ElementsAre("quarl Ethernet1 10=100", "quarl Ethernet1 20=200"));
    // A refused pair must not open its port to the VLAN either.
    EXPECT_THAT(allowedVlans(), IsEmpty());
    // Frees VNI 100, so the first pair no longer conflicts and only the one for VNI 200 keeps its
    // record.
    unbind(1);
    EXPECT_THAT(refused(), ElementsAre("quarl Ethernet1 20=200"));
    script("del vxlancontroller/version2/dynVtepConfig/quarl\nrun");
    EXPECT_THAT(refused(), IsEmpty());
}

// Whichever of its three configurations goes, and whether the agent runs or is down meanwhile.
TEST_F(Bindings, AnErrorRecordGoesWithTheLastVti) {
    for (char const* const config : {"interface/config/eth/vxlan/vtiConfig", "vxlan/config/vxlanConfig",
                                     "vxlan/counterconfig/vxlanCounterConfig"}) {
        for (bool const whileDown : {false, true}) {
            SCOPED_TRACE(Mdl::concat(config, whileDown ? " while down" : ""));
            reset();
            configure();
            bind({{1, 100}});
            controllerConfig()->vlanToVniMapIs({"Ethernet1", 10}, 100);
            start();
            ASSERT_THAT(refused(), ElementsAre("quarl Ethernet1 10=100"));
            if (whileDown) crash();
            // After a crash the record is still there from the earlier run, and the restarted
            // agent has to clear it although the VTI it belonged to is already gone. The start
            // therefore comes after the deletion and before the pass.
            script(Mdl::concat("del ", config, "[Vxlan1]", whileDown ? "\nstart" : "", "\nrun"));
            EXPECT_THAT(refused(), IsEmpty());
        }
    }
}

TEST_F(Bindings, TheBfdVlanAndTheTransitVnisFollowTheController) {
    vtiConfig()->controllerClientModeIs(false);
    bind({{10, 100}, {20, 200}});
    controllerConfig()->bfdVniIs(100);
    controllerConfig()->vniWithoutVlanIs(700, true);
    start();
    auto const transit = agent().lRTransitVniDir()->lRTransitVni(vti);
    // VNI 100 is bound to VLAN 10 already, but the controller's choice has no effect outside
    // client mode.
    EXPECT_EQ(vtiStatus()->bfdVlan(), 0);

    vtiConfig()->controllerClientModeIs(true);
    run();
    EXPECT_EQ(vtiStatus()->bfdVlan(), 10);
    EXPECT_THAT(transit->vniList(), ElementsAre(Pair(700, true)));

    // The BFD VLAN is found by looking up the VNI among the bindings: 100 gives VLAN 10, 200 gives
    // VLAN 20, and a VNI that no VLAN carries gives 0.
    controllerConfig()->bfdVniIs(200);
    run();
    EXPECT_EQ(vtiStatus()->bfdVlan(), 20);

    controllerConfig()->vniWithoutVlanDel(700);
    // Its run() also handles the removal of VNI 700 just above, so one pass covers both changes.
    unbind(20);
    EXPECT_EQ(vtiStatus()->bfdVlan(), 0);
    EXPECT_THAT(transit->vniList(), IsEmpty());
}

TEST_F(Bindings, TheVtiIsInATrunkGroupWhileABoundVlanCarriesIt) {
    auto const inGroup = [&] { return trunk()->trunkGroup("red"); };
    for (int vlan : {10, 20, 30}) bridgingConfig()->vlanConfigIs(vlan)->trunkGroupIs("red", true);
    start();
    EXPECT_FALSE(inGroup());
    bind({{10, 100}, {20, 200}});
    // VLAN 20 still carries the group, so the VTI stays in it. It leaves when VLAN 20 is unbound,
    // since VLAN 10 has lost the group and VLAN 30, which has it, is not bound.
    bridgingConfig()->vlanConfig(10)->trunkGroupDel("red");
    EXPECT_TRUE(inGroup());
    unbind(20);
    EXPECT_FALSE(inGroup());
    bridgingConfig()->vlanConfig(10)->trunkGroupIs("red", true);
    EXPECT_TRUE(inGroup());
    bridgingConfig()->vlanConfigDel(10);
    EXPECT_FALSE(inGroup());
}

TEST_F(Bindings, AGroupSetToFalseIsNoGroupForAnyPassOrStart) {
    auto const inGroup = [&] { return trunk()->trunkGroup("red"); };
    bridgingConfig()->vlanConfigIs(10)->trunkGroupIs("red", true);
    bind({{10, 100}});
    start();
    ASSERT_TRUE(inGroup());
    // The entry remains with the value false. Looking only at whether the name is present would
    // bring the group back, be it at once, in the pass for VLAN 20 or at the restart below.
    bridgingConfig()->vlanConfig(10)->trunkGroupIs("red", false);
    EXPECT_FALSE(inGroup());
    bind({{20, 200}});
    EXPECT_FALSE(inGroup());
    crash();
    start();
    EXPECT_FALSE(inGroup());
}

TEST_F(Bindings, AnOperatorsGroupOfTheSameNameTakesNoPermanentGroupWithIt) {
    auto const vlan = bridgingConfig()->vlanConfigIs(10);
    bind({{10, 100}});
    start();
    // A VLAN may have groups with the names of the permanent ones. Deleting them from the VLAN,
    // singly or along with the VLAN, must not take the trunk out of its own.
    for (char const* name : {"bfd", "evpn", "lr"}) vlan->trunkGroupIs(name, true);
    vlan->trunkGroupDel("evpn");
    bridgingConfig()->vlanConfigDel(10);
    EXPECT_THAT(trunk()->trunkGroup().keys(), ElementsAre("bfd", "evpn", "lr"));
}

TEST_F(Bindings, AGroupThatAVlanLeftWhileTheVtiWasAwayIsForgotten) {
    bridgingConfig()->vlanConfigIs(10)->trunkGroupIs("red", true);
    bind({{10, 100}});
    start();
    script("del vxlan/config/vxlanConfig[Vxlan1]");
    // Happens while there is no VTI to follow it. If VLAN 10 were still counted as a carrier of
    // the group afterwards, VLAN 20 leaving it below would not take the VTI out.
    bridgingConfig()->vlanConfig(10)->trunkGroupDel("red");
    addVti();
    bind({{20, 200}});
    bridgingConfig()->vlanConfigIs(20)->trunkGroupIs("red", true);
    bridgingConfig()->vlanConfig(20)->trunkGroupDel("red");
    EXPECT_FALSE(trunk()->trunkGroup("red"));
}

TEST_F(Bindings, ThePeerLinkIsInTheControllersTrunkGroupsWhileMlagIsEnabled) {
    auto const members = [&](std::string const& group) {
        return at<Bridging::Input::AllowedVlans>("bridging/input/dynvlan/allowedvlan/" + group)
            ->trunkGroup(group)
            ->intfList()
            .keys();
    };
    configureMlag(MlagState::secondary);
    start();
    EXPECT_THAT(members("lr"), ElementsAre(IntfId("Port-Channel1")));
    // The new peer link replaces the old one in the group and is not added beside it.
    mlagConfig()->peerLinkIntfIs(IntfId("Port-Channel2"));
    EXPECT_THAT(members("bfd"), ElementsAre(IntfId("Port-Channel2")));
    // Inactive counts as not enabled, so the peer link leaves the groups although it is still
    // configured.
    mlagStatus()->mlagStateIs(MlagState::inactive);
    EXPECT_THAT(members("lr"), IsEmpty());
    EXPECT_THAT(members("bfd"), IsEmpty());
}

}  // namespace
}  // namespace Testing
