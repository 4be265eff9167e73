#pragma once

// MAC and IP addresses. Each is made from its text, strictly: anything else raises the range
// exception. A string literal converts implicitly.

#include <array>
#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#define WIREKIT_TEXTUAL(Self) \
    Self() = default; \
    explicit Self(std::string_view text); \
    template <std::size_t length> \
    Self(char const(&text)[length]) : Self(std::string_view(text)) {} \
    std::string stringValue() const; \
    friend auto operator<=>(Self const&, Self const&) = default; \
    friend std::ostream& operator<<(std::ostream& out, Self const& value) { \
        return out << value.stringValue(); \
    }

namespace Wirekit {

class EthAddr {
public:
    WIREKIT_TEXTUAL(EthAddr)
    /// From the low 48 bits, first octet most significant.
    constexpr explicit EthAddr(std::uint64_t bits) : bits_(bits & 0xffff'ffff'ffff) {}

    static constexpr EthAddr broadcast() { return EthAddr(~std::uint64_t{0}); }

    bool isZero() const { return bits_ == 0; }
    std::string displayString() const { return stringValue(); }

private:
    std::uint64_t bits_ = 0;
};

/// An IPv4 address.
class IpAddr {
public:
    WIREKIT_TEXTUAL(IpAddr)
    /// First octet most significant.
    constexpr explicit IpAddr(std::uint32_t bits) : bits_(bits) {}

    std::uint32_t bits() const { return bits_; }
    bool isZero() const { return bits_ == 0; }
    /// 224.0.0.0/24.
    bool isReservedMulticast() const { return bits_ >> 8 == 0xe00000; }

private:
    std::uint32_t bits_ = 0;
};

class IpAddrWithMask {
public:
    WIREKIT_TEXTUAL(IpAddrWithMask)
    IpAddrWithMask(IpAddr address, unsigned len);

    IpAddr address() const { return address_; }
    unsigned len() const { return len_; }

private:
    IpAddr address_;
    std::uint8_t len_ = 0;
};

enum class AddressFamily : std::uint8_t { unknown = 0, ipv4 = 1, ipv6 = 2 };

/// An IPv4 or IPv6 address. The default has no family, and its text is empty.
class IpGenAddr {
public:
    WIREKIT_TEXTUAL(IpGenAddr)
    explicit IpGenAddr(IpAddr);

    AddressFamily af() const { return af_; }
    /// 0.0.0.0 unless the family is IPv4.
    IpAddr v4Addr() const;
    bool isZero() const { return bytes_ == decltype(bytes_){}; }

    /// The number of bits in an address of this family.
    unsigned width() const;
    /// The address with all but its first `len` bits cleared.
    IpGenAddr masked(unsigned len) const;

private:
    AddressFamily af_ = AddressFamily::unknown;
    std::array<std::uint8_t, 16> bytes_{};
};

/// An interface's address with the length of its subnet. The default's text is empty.
class IpGenAddrWithMask {
public:
    WIREKIT_TEXTUAL(IpGenAddrWithMask)
    IpGenAddrWithMask(IpGenAddr const& address, unsigned len);
    explicit IpGenAddrWithMask(IpAddrWithMask const& v4) : IpGenAddrWithMask(IpGenAddr(v4.address()), v4.len()) {}

    AddressFamily af() const { return address_.af(); }
    IpGenAddr const& address() const { return address_; }
    unsigned len() const { return len_; }
    /// 0.0.0.0/0 unless the family is IPv4.
    IpAddrWithMask v4AddrWithMask() const;

private:
    IpGenAddr address_;
    std::uint8_t len_ = 0;
};

/// A subnet: no bit beyond its length is set. The default's text is empty.
class IpGenPrefix {
public:
    WIREKIT_TEXTUAL(IpGenPrefix)
    IpGenPrefix(IpGenAddr const& address, unsigned len);

    AddressFamily af() const { return subnet_.af(); }
    IpGenAddr const& address() const { return subnet_.address(); }
    unsigned len() const { return subnet_.len(); }

private:
    IpGenAddrWithMask subnet_;
};

}  // namespace Wirekit

#undef WIREKIT_TEXTUAL
