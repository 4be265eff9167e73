#include "vtepstatus/FabricDevice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

MDL_TRACE_FACILITY("VxlanVtepStatusSm");

namespace Vxlan {
namespace {

constexpr char const* devicePath = "/dev/fabric";
constexpr unsigned long commandRequest = 0x80;
constexpr std::size_t commandBytes = 128;

FabricCalls* replacedCalls = nullptr;

/// Reports the call that has just failed and returns its error number, which reporting may overwrite.
int reportFailure(FabricCalls& calls, char const* action, char const* prefix) {
    int const error = errno;
    MDL_TRACE(8, devicePath, " : could not ", action);
    errno = error;
    calls.perror(prefix);
    return error;
}

}  // namespace

int FabricCalls::open(char const* path, int flags) {
    return ::open(path, flags);
}

int FabricCalls::ioctl(int descriptor, unsigned long request, char* argument) {
    return ::ioctl(descriptor, request, argument);
}

int FabricCalls::close(int descriptor) {
    return ::close(descriptor);
}

void FabricCalls::perror(char const* prefix) {
    std::perror(prefix);
}

void fabricCallsIs(FabricCalls* calls) {
    replacedCalls = calls;
}

int setFabBfdVlan(Bridging::VlanIdOrNone vlan) {
    MDL_TRACE(8, " bfd vlan ", vlan);
    std::array<char, commandBytes> command{};
    std::snprintf(command.data(), command.size(), "vxlanbfdvlan %u", unsigned{vlan.value()});
    MDL_TRACE(8, "setting: ", std::string_view(command.data()));

    FabricCalls realCalls;
    FabricCalls& calls = replacedCalls ? *replacedCalls : realCalls;
    int const device = calls.open(devicePath, O_RDWR);
    if (device < 0) return reportFailure(calls, "open", "open /dev/fabric");
    if (calls.ioctl(device, commandRequest, command.data()) < 0) {
        int const error = reportFailure(calls, "set bfd vlan", command.data());
        calls.close(device);
        return error;
    }
    if (calls.close(device) < 0) return reportFailure(calls, "close", "close /dev/fabric");
    return 0;
}

}  // namespace Vxlan
