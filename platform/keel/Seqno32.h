#pragma once

#include <cstdint>
#include <ostream>

namespace Keel {

/// A 32-bit sequence number that wraps.
class Seqno32 {
public:
    using Rep = std::uint32_t;

    constexpr Seqno32(Rep value = 0) : value_(value) {}

    constexpr Rep value() const { return value_; }
    constexpr Seqno32 next() const { return value_ + 1; }

    friend bool operator==(Seqno32, Seqno32) = default;
    friend std::ostream& operator<<(std::ostream& out, Seqno32 number) { return out << number.value_; }

private:
    Rep value_;
};

}  // namespace Keel
