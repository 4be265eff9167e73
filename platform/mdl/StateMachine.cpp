#include "platform/mdl/StateMachine.h"

namespace Mdl {

void Child::retire() {
    started_ = false;
    if (auto const machine = std::exchange(machine_, nullptr)) machine->retire();
}

void Child::replaceWith(Ptr<StateMachine> const& machine) {
    // The old machine's teardown must not undo the new one's first pass.
    retire();
    adopt(*machine);
    machine_ = machine;
    try {
        machine->start();
    } catch (...) {
        if (machine_ == machine) retire();
        throw;
    }
    if (machine_ == machine) started_ = true;
}

}  // namespace Mdl
