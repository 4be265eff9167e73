#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace Wirekit {

/// An interface in 32 bits. The default, made from the empty name, stands for no interface.
/// Identifiers sort by kind, then by number.
class IntfId {
public:
    enum class Kind : std::uint8_t {
        none,
        ethernet,
        portChannel,
        recircChannel,
        mlag,
        vlan,
        vxlan,
        loopback,
        management
    };

    IntfId() = default;
    /// Anything but an interface's full name raises the range exception.
    explicit IntfId(std::string_view name);
    template <std::size_t length>
    IntfId(char const (&name)[length]) : IntfId(std::string_view(name)) {}
    /// For the kinds that have a single number.
    IntfId(Kind, std::uint32_t number);

    /// Nothing when `name` is no interface name.
    static std::optional<IntfId> parse(std::string_view name);

    Kind kind() const { return static_cast<Kind>(id_ >> numberBits); }
    std::uint32_t number() const { return id_ & numberMask; }
    bool empty() const { return id_ == 0; }

    std::string stringValue() const;
    std::string shortName() const;

    friend auto operator<=>(IntfId, IntfId) = default;
    friend std::ostream& operator<<(std::ostream& out, IntfId id) { return out << id.stringValue(); }

private:
    static constexpr int numberBits = 28;
    static constexpr std::uint32_t numberMask = (1U << numberBits) - 1;

    std::uint32_t id_ = 0;
};

struct VlanIntfId {
    static bool isVlanIntfId(IntfId id) { return id.kind() == IntfId::Kind::vlan; }
    /// Always 1 to 4094.
    static std::uint16_t vlanId(IntfId id) { return static_cast<std::uint16_t>(id.number()); }
    /// The interface "Vlan%d".
    static IntfId intfId(std::uint16_t vlan) { return {IntfId::Kind::vlan, vlan}; }
};

struct MlagIntfId {
    static bool isMlagIntfId(IntfId id) { return id.kind() == IntfId::Kind::mlag; }
    static std::uint32_t mlagId(IntfId id) { return id.number(); }
};

struct PortChannelIntfId {
    static bool isRecirc(IntfId id) { return id.kind() == IntfId::Kind::recircChannel; }
};

}  // namespace Wirekit
