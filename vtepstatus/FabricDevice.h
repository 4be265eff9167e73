#pragma once

#include "models/Bridging.h"

namespace Vxlan {

/// The system calls through which the fabric device is reached. These are the real ones.
class FabricCalls {
public:
    virtual ~FabricCalls() = default;

    virtual int open(char const* path, int flags);
    virtual int ioctl(int descriptor, unsigned long request, char* argument);
    virtual int close(int descriptor);
    virtual void perror(char const* prefix);
};

/// Replaces the calls, for a test. Null restores the real ones.
void fabricCallsIs(FabricCalls*);

/// Tells the fabric device which VLAN carries BFD. Returns 0, or the error number of the call that failed.
int setFabBfdVlan(Bridging::VlanIdOrNone);

}  // namespace Vxlan
