/*
 * Checks how the clients of the VXLAN agent together decide two flags in a VTI's status: data path
 * learning and the controller control plane. Learning is on unless a client needs it off, and the
 * control plane flag is on while there is a client other than the controller. A client whose wish
 * for learning is overruled may be named in a log message. The tests add, change and remove
 * clients before and after the start, without a VTI, across a restart and with two VTIs.
 */
#include "tests/support/Switch.h"

namespace Testing {
namespace {

using testing::FieldsAre;
using Wirekit::IntfId;

class ClientArbitration : public SwitchTest {
protected:
    struct Outcome {
        bool learning;
        bool controlPlane;
    };

    /// The controller's entry is the agent's own, so it comes about through the VTI's configuration.
    void client(Mdl::Name const& name, bool wantsLearning) {
        if (name == VxlanController::serviceName) {
            // The wish is set before the mode brings the client about, so the client does not
            // first appear with a different wish.
            vtiConfig()->zephiDataPathLearningIs(wantsLearning);
            vtiConfig()->controllerClientModeIs(true);
        } else {
            // For a client that already exists this changes its wish, which the tests below rely
            // on.
            clientDir()->createEntity<Vxlan::VxlanClientConfig>(name)->vxlanDatapathLearningIs(wantsLearning);
        }
    }
    void removeVti(IntfId intf = vti) { script(Mdl::concat("del interface/config/eth/vxlan/vtiConfig[", intf, "]")); }
    Mdl::Ptr<Mdl::Dir> clientDir() const { return at<Mdl::Dir>("vxlan/clientDir"); }
    Outcome outcome(IntfId intf = vti) const {
        return {vtiStatus(intf)->datapathLearning(), vtiStatus(intf)->controllerControlPlane()};
    }
    static std::string notApplied(std::string const& name) {
        return "log 5 VXLAN_DATAPATH_LEARNING_NOTAPPLIED: Not enabling data path learning for " + name +
               " since other clients need it disabled";
    }
};

TEST_F(ClientArbitration, TheOutcomeFollowsFromTheClients) {
    struct Case {
        std::map<Mdl::Name, bool> clients;
        Outcome expected;
        std::vector<std::string> logs{};
    };
    // With "quarl" false and "static" true, for example, learning is off, the control plane flag
    // is on because of "static", and the message names "static". An "evpn" that is overruled gets
    // no message, as the row with "evpn" true and "quarl" false shows.
    std::vector<Case> const cases{
        {{}, {true, false}},
        {{{"quarl", true}}, {true, false}},
        {{{"quarl", false}}, {false, false}},
        {{{"evpn", true}}, {true, true}},
        {{{"evpn", false}}, {false, true}},
        {{{"evpn", true}, {"quarl", true}}, {true, true}},
        {{{"quarl", false}, {"static", true}}, {false, true}, {notApplied("static")}},
        {{{"evpn", true}, {"quarl", false}}, {false, true}},
        {{{"evpn", false}, {"quarl", true}, {"static", true}},
         {false, true},
         {notApplied("quarl"), notApplied("static")}},
    };
    for (Case const& row : cases) {
        // The result must be the same whether the clients are read at the start or arrive one by
        // one.
        for (bool const startFirst : {false, true}) {
            SCOPED_TRACE(testing::PrintToString(row.clients) + (startFirst ? " after the start" : " before it"));
            reset();
            addVti();
            if (startFirst) start();
            for (auto const& [name, wantsLearning] : row.clients) client(name, wantsLearning);
            if (!startFirst) start();
            EXPECT_THAT(outcome(), FieldsAre(row.expected.learning, row.expected.controlPlane));
            // The order of the messages is left open; their number is not.
            EXPECT_THAT(takeLogs(), testing::UnorderedElementsAreArray(row.logs));
        }
    }
}

TEST_F(ClientArbitration, ClientsLeaveWithoutAMessage) {
    addVti();
    client("a", false);
    client("b", false);
    client("c", true);
    start();
    EXPECT_THAT(takeLogs(), ElementsAre(notApplied("c")));
    EXPECT_TRUE(vtiStatus()->isUp());

    // "b" still needs learning off, so nothing changes, and the message about "c" must not be
    // repeated.
    clientDir()->deleteEntity("a");
    EXPECT_THAT(outcome(), FieldsAre(false, true));
    clientDir()->deleteEntity("b");
    EXPECT_THAT(outcome(), FieldsAre(true, true));
    // Learning goes off by the wish of "c" itself, so no client is overruled and there is no
    // message.
    client("c", false);
    EXPECT_THAT(outcome(), FieldsAre(false, true));
    clientDir()->deleteEntity("c");
    EXPECT_THAT(outcome(), FieldsAre(true, false));
    // A VTI without clients is not up.
    EXPECT_FALSE(vtiStatus()->isUp());
    EXPECT_THAT(takeLogs(), IsEmpty());
}

TEST_F(ClientArbitration, ClientsCountOnlyWhileThereIsAVti) {
    start();
    client("a", false);
    client("b", true);
    EXPECT_THAT(takeLogs(), IsEmpty());
    addVti();
    EXPECT_THAT(outcome(), FieldsAre(false, true));
    // The message about "b" was held until there was a VTI for the outcome to apply to.
    EXPECT_THAT(takeLogs(), ElementsAre(notApplied("b")));

    removeVti();
    // Changes made without a VTI are silent but not lost: the next VTI finds "b" and "c", which
    // both want learning.
    client("c", true);
    clientDir()->deleteEntity("a");
    EXPECT_THAT(takeLogs(), IsEmpty());
    addVti();
    EXPECT_THAT(outcome(), FieldsAre(true, true));
}

TEST_F(ClientArbitration, AnEntryOfAnotherTypeIsPassedOver) {
    addVti();
    clientDir()->createEntity<Mdl::Dir>("a");
    client("b", false);
    start();
    EXPECT_THAT(outcome(), FieldsAre(false, true));
    // Replacing the client by an entry of another type counts as its departure.
    clientDir()->createEntity<Mdl::Dir>("b");
    EXPECT_THAT(outcome(), FieldsAre(true, false));
    client("a", false);
    EXPECT_THAT(outcome(), FieldsAre(false, true));
}

TEST_F(ClientArbitration, ARestartForgetsAClientThatHasGoneMeanwhile) {
    addVti();
    client("evpn", false);
    start();
    crash();
    clientDir()->deleteEntity("evpn");
    start();
    // The status still held the outcome for "evpn" when the agent came back, so it must be worked
    // out again from the clients that are left.
    EXPECT_THAT(outcome(), FieldsAre(true, false));
    EXPECT_FALSE(vtiStatus()->isUp());
}

TEST_F(ClientArbitration, TheFirstOfTwoVtisIsWritten) {
    IntfId const second("Vxlan2");
    addVti();
    addVti(second);
    start();
    // After the restart both VTIs are there from the beginning, and the choice between them must
    // still fall on Vxlan1.
    crash();
    start();
    client("evpn", false);
    EXPECT_THAT(outcome(), FieldsAre(false, true));
    // The second VTI keeps the values of a VTI without clients.
    EXPECT_THAT(outcome(second), FieldsAre(true, false));

    removeVti();
    // Vxlan2 takes over with the outcome as it stands, without any change of a client.
    EXPECT_THAT(outcome(second), FieldsAre(false, true));
    addVti();
    EXPECT_THAT(outcome(), FieldsAre(false, true));
}

}  // namespace
}  // namespace Testing
