#pragma once

#include <stdexcept>

namespace Ferro {

struct Exception : std::runtime_error {
    using std::runtime_error::runtime_error;
    char const* msg() const { return what(); }
};

/// A read found shared memory corrupt.
struct CorruptionDetectedException : Exception {
    using Exception::Exception;
};

}  // namespace Ferro
