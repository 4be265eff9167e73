#pragma once

#include <vector>

#include "platform/hubstore/EntityManager.h"

namespace Vxlan::OvAgent {

/// Every path of the state database that the agent uses, in the order of its requests.
std::vector<Hubstore::Mount> mountTable();

}  // namespace Vxlan::OvAgent
