#include "platform/wirekit/Address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/wirekit/Parsing.h"

namespace Wirekit {
namespace {

bool parseAddress(int family, std::string_view text, void* bytes) {
    return text.find('\0') == std::string_view::npos && inet_pton(family, std::string(text).c_str(), bytes) == 1;
}

std::string addressText(int family, void const* bytes) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    return inet_ntop(family, bytes, text.data(), text.size());
}

template <class WithMask, class Address>
WithMask parseWithMask(std::string_view text) {
    auto const slash = text.find('/');
    auto const len =
        slash == 0 || slash == std::string_view::npos ? std::nullopt : parseDecimal(text.substr(slash + 1), 128);
    if (!len) refuse(text, "address with a mask length");
    return WithMask(Address(text.substr(0, slash)), *len);
}

}  // namespace

EthAddr::EthAddr(std::string_view text) {
    constexpr std::size_t length = sizeof "00:00:00:00:00:00" - 1;
    if (text.size() != length) refuse(text, "MAC address");
    for (std::size_t i = 0; i < length; i += 3) {
        char const* const digits = text.data() + i;
        std::uint8_t octet = 0;
        if (std::from_chars(digits, digits + 2, octet, 16).ptr != digits + 2 || (i > 0 && text[i - 1] != ':')) {
            refuse(text, "MAC address");
        }
        bits_ = bits_ << 8 | octet;
    }
}

std::string EthAddr::stringValue() const {
    auto const octet = [this](int index) { return static_cast<unsigned>(bits_ >> (40 - 8 * index)) & 0xff; };
    std::array<char, 18> text{};
    std::snprintf(text.data(), text.size(), "%02x:%02x:%02x:%02x:%02x:%02x", octet(0), octet(1), octet(2), octet(3),
                  octet(4), octet(5));
    return text.data();
}

IpAddr::IpAddr(std::string_view text) {
    if (!parseAddress(AF_INET, text, &bits_)) refuse(text, "IPv4 address");
    bits_ = ntohl(bits_);
}

std::string IpAddr::stringValue() const {
    return IpGenAddr(*this).stringValue();
}

IpAddrWithMask::IpAddrWithMask(std::string_view text) : IpAddrWithMask(parseWithMask<IpAddrWithMask, IpAddr>(text)) {}

IpAddrWithMask::IpAddrWithMask(IpAddr address, unsigned len) : address_(address), len_(static_cast<std::uint8_t>(len)) {
    if (len > 32) refuse(Mdl::concat(address, "/", len), "address with a mask length");
}

std::string IpAddrWithMask::stringValue() const {
    return Mdl::concat(address_, "/", len_);
}

IpGenAddr::IpGenAddr(std::string_view text) {
    if (text.empty()) return;
    bool const ipv6 = text.find(':') != std::string_view::npos;
    if (!parseAddress(ipv6 ? AF_INET6 : AF_INET, text, bytes_.data())) refuse(text, "IP address");
    af_ = ipv6 ? AddressFamily::ipv6 : AddressFamily::ipv4;
}

IpGenAddr::IpGenAddr(IpAddr address) : af_(AddressFamily::ipv4) {
    std::uint32_t const wire = htonl(address.bits());
    std::memcpy(bytes_.data(), &wire, sizeof wire);
}

IpAddr IpGenAddr::v4Addr() const {
    std::uint32_t wire = 0;
    if (af_ == AddressFamily::ipv4) std::memcpy(&wire, bytes_.data(), sizeof wire);
    return IpAddr(ntohl(wire));
}

unsigned IpGenAddr::width() const {
    if (af_ == AddressFamily::unknown) return 0;
    return af_ == AddressFamily::ipv4 ? 32 : 128;
}

IpGenAddr IpGenAddr::masked(unsigned len) const {
    IpGenAddr result = *this;
    for (std::uint8_t& byte : result.bytes_) {
        unsigned const kept = std::min(len, 8U);
        byte &= static_cast<std::uint8_t>(0xff00 >> kept);
        len -= kept;
    }
    return result;
}

std::string IpGenAddr::stringValue() const {
    if (af_ == AddressFamily::unknown) return "";
    return addressText(af_ == AddressFamily::ipv4 ? AF_INET : AF_INET6, bytes_.data());
}

IpGenAddrWithMask::IpGenAddrWithMask(std::string_view text) {
    if (!text.empty()) *this = parseWithMask<IpGenAddrWithMask, IpGenAddr>(text);
}

IpGenAddrWithMask::IpGenAddrWithMask(IpGenAddr const& address, unsigned len)
    : address_(address), len_(static_cast<std::uint8_t>(len)) {
    if (len > address.width()) refuse(Mdl::concat(address, "/", len), "address with a mask length");
}

IpAddrWithMask IpGenAddrWithMask::v4AddrWithMask() const {
    return af() == AddressFamily::ipv4 ? IpAddrWithMask(address_.v4Addr(), len_) : IpAddrWithMask();
}

std::string IpGenAddrWithMask::stringValue() const {
    return af() == AddressFamily::unknown ? "" : Mdl::concat(address_, "/", len_);
}

IpGenPrefix::IpGenPrefix(std::string_view text) {
    if (!text.empty()) *this = parseWithMask<IpGenPrefix, IpGenAddr>(text);
}

IpGenPrefix::IpGenPrefix(IpGenAddr const& address, unsigned len) : subnet_(address, len) {
    if (address.masked(len) != address) refuse(subnet_.stringValue(), "prefix: it has host bits set");
}

std::string IpGenPrefix::stringValue() const {
    return subnet_.stringValue();
}

}  // namespace Wirekit
