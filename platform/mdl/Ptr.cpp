#include "platform/mdl/Ptr.h"

#include "platform/mdl/Type.h"

namespace Mdl {

Type const* PtrInterface::fwkType() const {
    return findType(typeid(*this));
}

void PtrInterface::destroy() const {
    // Teardown code may take and drop references of its own.
    references_ = 1;
    const_cast<PtrInterface*>(this)->onZeroReferences();
    if (references_ == 1) {
        delete this;
    } else {
        --references_;
    }
}

}  // namespace Mdl
