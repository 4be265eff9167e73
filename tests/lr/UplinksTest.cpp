/*
 * Checks how the uplink ports of a router share out VLANs. Among local ports a VLAN has one
 * holder, whose entry is in the port table; the others that want it have a conflict error until it
 * is freed. A port with different VLANs on its interfaces is ambiguous and gets no entry, while a
 * remote port gets an entry but takes no VLAN. The large test runs a table of changes from one
 * starting position and watches each write to the table for two local entries on one VLAN, even in
 * passing.
 */
#include "tests/lr/RouterTest.h"

namespace Testing {
namespace {

class RouterUplinks : public RouterTest {
protected:
    static inline Address const a{"10.9.1.1/24"}, b{"10.9.2.1/24"}, c{"10.9.3.1/24"}, d{"10.9.4.1/24"};

    /// For `a` to `d`: the VLAN of its entry, "remote", its error, or "-".
    Lines states() const {
        Lines lines;
        for (Address const& ip : {a, b, c, d}) {
            std::string state = agent().errorStatusToQuarl()->lRError("r1")->ipUplinkPortError(ip);
            if (auto const entry = table()->ipUplinkPortEntry(ip); !!entry) {
                int const vlan = entry.portVlan.empty() ? 0 : entry.portVlan.begin()->vlan.value();
                // The entry is appended to the error, so a port that wrongly had both would read
                // "VLAN conflict100" and fail the comparison.
                state += entry.forLocalConfig ? std::to_string(vlan) : "remote";
            }
            lines.push_back(state.empty() ? "-" : state);
        }
        return lines;
    }

    struct VlanSharingSpy : Spy<Vxlan::IpPortTable> {
        // Scans the whole table at each entry change and records the address of a second local
        // entry with a VLAN already seen. An overlap that is gone by the end is caught too. The
        // first interface's VLAN stands for the entry, since an entry has just one VLAN.
        void onIpUplinkPortEntry(Address const&) override {
            std::set<Bridging::VlanIdOrNone> vlans;
            for (auto const& [ip, entry] : notifier()->ipUplinkPortEntry()) {
                if (!entry.forLocalConfig || entry.portVlan.empty()) continue;
                if (!vlans.insert(entry.portVlan.begin()->vlan).second) record(ip);
            }
        }
    };
};

std::string const conflict = "VLAN conflict";
std::string const ambiguous = "Ambiguous portVlan mapping";

TEST_F(RouterUplinks, TheEntryCopiesThePort) {
    start();
    // Two interfaces with the same VLAN are not ambiguous.
    setUplink(a, {100, 100});
    Vxlan::IpUplinkPortEntry const expected{a, macA, {{"Ethernet1", 100}, {"Ethernet2", 100}}, true};
    EXPECT_EQ(table()->ipUplinkPortEntry(a), expected);
}

TEST_F(RouterUplinks, AVlanHasOneHolderAndAWaitingPortGetsItWhenItIsFreed) {
    auto const set = [&](Address const& ip, std::vector<int> const& vlans, Wirekit::IpGenAddr const& vtep = here) {
        // Returns the change instead of making it. The arguments are captured by copy because a
        // braced VLAN list in the table no longer exists when the change is run.
        return [=, this] { setUplink(ip, vlans, vtep); };
    };
    auto const del = [&](Address const& ip) { return [=, this] { router()->ipUplinkPortDel(ip); }; };
    // Each row starts with `a` holding VLAN 100, `b` and `c` waiting for it, and `d` holding 200.
    // When `a` moves to 200, for example, it gives up 100 to `b` and itself waits for `d`; if `d`
    // is then deleted, `a` gets 200. Ambiguity is judged before locality, so a remote `d` with 200
    // and 300 has the error. A port without interfaces competes for VLAN 0, and when Loopback0
    // takes an address that no port names as its VTEP, all four become remote.
    struct Case {
        char const* name;
        std::vector<std::function<void()>> changes;
        Lines expected;
    };
    // clang-format off
    std::vector<Case> const cases{
        {"resynchronised",           {[&] { router()->ipUplinkPortResync(); }}, {"100", conflict, conflict, "200"}},
        {"holder gains a port",      {set(a, {100, 100})},                      {"100", conflict, conflict, "200"}},
        {"holder deleted",           {del(a)},                                  {"-", "100", conflict, "200"}},
        {"holder moves",             {set(a, {300})},                           {"300", "100", conflict, "200"}},
        {"holder moves to a held",   {set(a, {200})},                           {conflict, "100", conflict, "200"}},
        {"and gets that one",        {set(a, {200}), del(d)},                   {"200", "100", conflict, "-"}},
        {"holder turns remote",      {set(a, {100}, elsewhere)},                {"remote", "100", conflict, "200"}},
        {"holder turns ambiguous",   {set(a, {100, 300})},                      {ambiguous, "100", conflict, "200"}},
        {"ambiguous deleted",        {set(a, {100, 300}), del(a)},              {"-", "100", conflict, "200"}},
        {"ambiguous corrected",      {set(a, {100, 300}), set(a, {300})},       {"300", "100", conflict, "200"}},
        {"ambiguous though remote",  {set(d, {200, 300}, elsewhere)},           {"100", conflict, conflict, ambiguous}},
        {"waiter deleted",           {del(b), del(a)},                          {"-", "-", "100", "200"}},
        {"waiter moves",             {set(b, {300}), del(a)},                   {"-", "300", "100", "200"}},
        {"waiter waits for another", {set(b, {200}), del(a)},                   {"-", conflict, "100", "200"}},
        {"waiter turns remote",      {set(b, {100}, elsewhere), del(a)},        {"-", "remote", "100", "200"}},
        {"waiter turns ambiguous",   {set(b, {100, 300}), del(a)},              {"-", ambiguous, "100", "200"}},
        {"a remote frees nothing",   {set(d, {100}, elsewhere), del(d)},        {"100", conflict, conflict, "-"}},
        {"access ports compete",     {set(b, {0}), set(c, {})},                 {"100", "0", conflict, "200"}},
        {"access VLAN freed",        {set(b, {0}), set(c, {0}), set(b, {300})}, {"100", "300", "0", "200"}},
        {"VTEP address changes",
         {[&] { ipStatus()->ipIntfStatus("Loopback0")->activeAddrWithMaskIs("10.0.0.3/32"); }},
         {"remote", "remote", "remote", "remote"}},
    };
    // clang-format on
    for (auto const& [name, changes, expected] : cases) {
        SCOPED_TRACE(name);
        startAfresh();
        // `c` arrives before `b`, yet `b` is expected to inherit the VLAN: the lowest address
        // among the waiting ports wins, not the longest wait.
        for (Address const& ip : {a, c, b}) setUplink(ip, {100});
        setUplink(d, {200});
        Lines sharers;
        // The spy is set on the table of this row's fixture, after the setup, so it sees only the
        // changes under test.
        auto const spy = spyOn<VlanSharingSpy>(table(), sharers);
        for (auto const& change : changes) change();
        EXPECT_EQ(states(), expected);
        EXPECT_THAT(sharers, IsEmpty());
    }
}

TEST_F(RouterUplinks, TheHolderKeepsItsVlanThroughARestartUnlessItWent) {
    start();
    // `c` comes first and takes VLAN 100. After the crash its entry in the table keeps the VLAN
    // for it, although `a` has the lower address.
    for (Address const& ip : {c, b, a}) setUplink(ip, {100});
    crash();
    start();
    EXPECT_THAT(states(), ElementsAre(conflict, conflict, "100", "-"));

    crash();
    // With the holder gone while the agent was down, the VLAN is free at the start and goes to
    // `a`, the lowest address.
    router()->ipUplinkPortDel(c);
    start();
    EXPECT_THAT(states(), ElementsAre("100", conflict, "-", "-"));
}

}  // namespace
}  // namespace Testing
