#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

/// The tests write the dynamic interfaces themselves and do not run the loop, which would remove them.
class RouterErrors : public RouterTest {
protected:
    static inline Wirekit::IntfId const svi{"Vlan10"};

    RouterErrors() {
        start();
        givePorts();
    }

    // The addresses that the SVIs here carry.
    static inline std::array<Address, 3> const sviPorts{Address("10.1.0.1/24"), Address("10.2.0.1/24"),
                                                        Address("10.3.0.1/24")};
    static inline Address const sviUplink{"10.9.0.1/24"};

    /// The controller reads errors only on the router's own ports. Other switches have these, so that
    /// no VNI and no VLAN comes into play.
    void givePorts(Mdl::Name const& name = "r1") const {
        for (Address const& ip : sviPorts) router(name)->ipPortIs({ip, macA, Vxlan::VniOrNone::none, elsewhere});
        router(name)->ipUplinkPortIs({.ip = sviUplink, .mac = macA, .vtep = elsewhere});
    }

    /// Each source reads only one of the two addresses.
    void addSvi(Mdl::Name const& source, Wirekit::IntfId intf = svi) const {
        auto const config = ipConfig(source)->ipIntfConfigIs(intf);
        config->virtualAddrWithMaskIs("10.1.0.1/24");
        config->addrWithMaskIs("10.9.0.1/24");
    }
    void failEverySvi() const {
        for (char const* source : {"lr", "uplink", "evpn"}) {
            addSvi(source);
            ipErrors(source)->ipIntfConfigErrorIs(svi, source);
        }
    }
    static std::string conflictOf(char const* port, int vni) {
        return Mdl::concat("port ", port, " VNI conflict with source evpn for VNI ", vni);
    }
};

TEST_F(RouterErrors, AnInterfacesErrorFollowsItsTextAndItsAddress) {
    std::vector<std::function<void(std::string const&)>> const reporters{
        [&](std::string const& text) { ipErrors("lr")->ipIntfConfigErrorIs(svi, text); },
        [&](std::string const& text) { vlanErrors("lr")->vlanIntfConfigErrorIs(svi, text); },
    };
    for (auto const& report : reporters) {
        startAfresh();
        givePorts();
        report("x");
        EXPECT_THAT(errors(), IsEmpty());
        addSvi("lr");
        EXPECT_THAT(errors(), ElementsAre("port 10.1.0.1/24 x"));
        report("y");
        ipConfig("lr")->ipIntfConfig(svi)->virtualAddrWithMaskIs("10.2.0.1/24");
        EXPECT_THAT(errors(), ElementsAre("port 10.2.0.1/24 y"));
        ipConfig("lr")->ipIntfConfig(svi)->virtualAddrWithMaskIs("0.0.0.0/24");
        EXPECT_THAT(errors(), IsEmpty());

        ipConfig("lr")->ipIntfConfig(svi)->virtualAddrWithMaskIs("10.3.0.1/24");
        ipConfig("lr")->ipIntfConfigDel(svi);
        EXPECT_THAT(errors(), ElementsAre("port 10.3.0.1/24 y"));
        addSvi("lr");
        EXPECT_THAT(errors(), ElementsAre("port 10.1.0.1/24 y"));
        ipConfig("lr")->ipIntfConfigDel(svi);
        report("");
        EXPECT_THAT(errors(), IsEmpty());
    }
}

TEST_F(RouterErrors, APortThatMovesToAnotherInterfaceKeepsThatOnesError) {
    for (Wirekit::IntfId const intf : {svi, Wirekit::IntfId("Vlan20")}) {
        addSvi("lr", intf);
        ipErrors("lr")->ipIntfConfigErrorIs(intf, intf.stringValue());
    }
    ipErrors("lr")->ipIntfConfigErrorDel(svi);
    EXPECT_THAT(errors(), ElementsAre("port 10.1.0.1/24 Vlan20"));
}

TEST_F(RouterErrors, APortShowsTheLatestTextUntilTheLastReporterWithdraws) {
    addSvi("lr");
    ipErrors("lr")->ipIntfConfigErrorIs(svi, "x");
    vlanErrors("lr")->vlanIntfConfigErrorIs(svi, "y");
    vlanErrors("lr")->vlanIntfConfigErrorDel(svi);
    EXPECT_THAT(errors(), ElementsAre("port 10.1.0.1/24 y"));
    ipErrors("lr")->ipIntfConfigErrorDel(svi);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(RouterErrors, AnUplinksRefusalAndItsInterfacesErrorOutliveEachOther) {
    addSvi("uplink");
    setUplink("10.9.0.1/24", {10, 20});
    ipErrors("uplink")->ipIntfConfigErrorIs(svi, "x");
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.0.1/24 x"));
    ipErrors("uplink")->ipIntfConfigErrorDel(svi);
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.0.1/24 Ambiguous portVlan mapping"));

    setUplink("10.9.0.1/24", {10});
    vlanErrors("uplink")->vlanIntfConfigErrorIs(svi, "y");
    router()->ipUplinkPortResync();
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.0.1/24 y"));
    setUplink("10.9.0.1/24", {10, 20});
    setUplink("10.9.0.1/24", {10});
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.0.1/24 y"));
    vlanErrors("uplink")->vlanIntfConfigErrorDel(svi);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(RouterErrors, ASourceThatGoesTakesOnlyItsOwnErrors) {
    failEverySvi();
    script("del ip/inputError/dynIpConfig/lr");
    EXPECT_THAT(errors(), ElementsAre("uplink 10.9.0.1/24 uplink"));
    failEverySvi();
    script("del ip/inputError/dynIpConfig/evpn");
    at<Mdl::Dir>("ip/inputError/dynIpConfig")->createEntity<Mdl::Dir>("uplink");
    EXPECT_THAT(errors(), ElementsAre("port 10.1.0.1/24 lr"));
}

TEST_F(RouterErrors, ASourcesConfigurationCanBeReplaced) {
    failEverySvi();
    script("del ip/input/dynIpConfig/lr");
    EXPECT_THAT(errors(), Contains("port 10.1.0.1/24 lr"));
    ipConfig("lr")->ipIntfConfigIs(svi)->virtualAddrWithMaskIs("10.2.0.1/24");
    EXPECT_THAT(errors(), ElementsAre("port 10.2.0.1/24 lr", "uplink 10.9.0.1/24 uplink"));
}

TEST_F(RouterErrors, StandingErrorsReachEveryRouterThatStartsToBeServed) {
    failEverySvi();
    macErrors()->virtualMacErrorIs(macA, "taken");
    Lines const standing{"port 10.1.0.1/24 lr", "uplink 10.9.0.1/24 uplink", "02:00:00:00:00:0a: taken"};
    EXPECT_EQ(errors(), standing);

    givePorts("r2");
    routers()->deleteEntity("r1");
    EXPECT_EQ(errors("r2"), standing);
    routers()->deleteEntity("r2");
    givePorts("r2");
    EXPECT_EQ(errors("r2"), standing);
    vtiConfig()->controllerClientModeIs(false);
    vtiConfig()->controllerClientModeIs(true);
    EXPECT_EQ(errors("r2"), standing);

    ipErrors("lr")->ipIntfConfigErrorDel(svi);
    EXPECT_THAT(errors("r2"), ElementsAre(standing[1], standing[2]));
}

// The SVIs that report here may be those of ports that the router no longer has, of another router or
// of an earlier run, which the agent has yet to take away; and their errors outlive them.
TEST_F(RouterErrors, AnInterfacesErrorReachesOnlyAPortOfTheServedRouter) {
    struct Case {
        char const* what;
        std::function<Mdl::Name()> serve;
    };
    std::vector<Case> const cases{
        {"the ports go",
         [&] {
             for (Address const& ip : sviPorts) router()->ipPortDel(ip);
             router()->ipUplinkPortDel(sviUplink);
             return "r1";
         }},
        {"the next router has no ports",
         [&] {
             router("r0");
             routers()->deleteEntity("r1");
             return "r0";
         }},
        {"a restart serves a router without ports",
         [&] {
             router("r0");
             crash();
             start();
             return "r0";
         }},
    };
    for (auto const& [what, serve] : cases) {
        startAfresh();
        givePorts();
        failEverySvi();
        Mdl::Name const served = serve();
        EXPECT_THAT(errors(served), IsEmpty()) << what;
        givePorts(served);
        EXPECT_THAT(errors(served), ElementsAre("port 10.1.0.1/24 lr", "uplink 10.9.0.1/24 uplink")) << what;
    }
}

TEST_F(RouterErrors, TheMacErrorIsTheLatestOrElseARemainingOne) {
    macErrors()->virtualMacErrorIs(macB, "b");
    macErrors()->virtualMacErrorIs(macA, "a");
    EXPECT_THAT(errors(), ElementsAre("02:00:00:00:00:0a: a"));
    macErrors()->virtualMacErrorDel(macA);
    EXPECT_THAT(errors(), ElementsAre("02:00:00:00:00:0b: b"));
    macErrors()->virtualMacErrorIs(macB, "");
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(RouterErrors, AVniConflictMarksExactlyTheLocalPortsOfItsVni) {
    setPort("10.1.0.1/24", 5000);
    setPort("10.1.0.2/24", 5000, elsewhere);
    setPort("10.2.0.1/24", 6000);
    setPort("10.3.0.1/24", 7000);
    for (int const vni : {5000, 6000, 7000, 8000}) claimForEvpn(vni);
    releaseFromEvpn(7000);
    run();
    EXPECT_THAT(errors(), ElementsAre(conflictOf("10.1.0.1/24", 5000), conflictOf("10.2.0.1/24", 6000)));

    setPort("10.1.0.2/24", 5000);
    setPort("10.1.0.1/24", 7000);
    setPort("10.3.0.1/24", 6000);
    router()->ipPortDel("10.2.0.1/24");
    run();
    Lines const moved{conflictOf("10.1.0.2/24", 5000), conflictOf("10.3.0.1/24", 6000)};
    EXPECT_EQ(errors(), moved);

    vtiConfig()->controllerClientModeIs(false);
    vtiConfig()->controllerClientModeIs(true);
    run();
    EXPECT_EQ(errors(), moved);
    setPort("10.1.0.2/24", 5000, elsewhere);
    run();
    EXPECT_THAT(errors(), ElementsAre(moved[1]));
}

}  // namespace
}  // namespace Testing
