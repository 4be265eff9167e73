#pragma once

#include <iosfwd>

#include "host/Path.h"
#include "platform/daemonkit/CAgent.h"

namespace Host {

/// Stands for the framework and for the switch's other agents: it launches the agent and carries
/// out script lines on its database. It knows the models only through reflection.
class Interpreter {
public:
    /// The agent's type must be registered, which loading its plug-in does.
    Interpreter();

    Mdl::Ptr<Daemonkit::CAgent> const& agent() const { return agent_; }

    /// Carries out one line and returns what it prints. A line that cannot be carried out changes
    /// nothing and raises an exception with the reason.
    Mdl::String8 execute(std::string_view line);

    /// Carries out every line and reports the bad ones to `errors`. Returns whether all were good.
    bool run(std::istream& script, std::ostream& out, std::ostream& errors);

    /// The entity at a path of the script language; null when there is none.
    Mdl::Ptr<Mdl::Entity> findEntity(Mdl::String8 const& path) const;

private:
    void add(Mdl::TextReader&);
    void addToDirectory(Place const&, Mdl::TextReader&);
    void set(Mdl::TextReader&);
    void del(Mdl::TextReader&);
    Mdl::String8 get(Mdl::TextReader&);
    void start();

    Place readKnownPlace(Mdl::TextReader&) const;
    Hubstore::EntityManager& database() const { return *agent_->entityManager(); }

    Mdl::Ptr<Daemonkit::CAgent> agent_;
    bool started_ = false;
};

}  // namespace Host
