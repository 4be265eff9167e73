/*
 * Packs an interface name into 32 bits, the kind above 28 bits of number, and spells it out again.
 * One table drives both directions: parsing tries its rows against the start of the name, and
 * printing finds the row by the kind's value. Ethernet goes its own way in both, since its number
 * field holds up to three numbers. The constructors here refuse bad input by exception, while
 * parsing returns nothing.
 */
#include "platform/wirekit/IntfId.h"

#include <array>

#include "platform/wirekit/Parsing.h"

namespace Wirekit {
namespace {

using Kind = IntfId::Kind;

struct Naming {
    Kind kind;
    std::string_view name;
    std::string_view shortName;
    std::uint32_t min;
    std::uint32_t max;
};

// Fills the 28 number bits; a greater number would spill into the kind.
constexpr std::uint32_t anyNumber = 0x0fffffff;

/// In the order of `Kind`.
constexpr std::array<Naming, 8> namings{{
    {Kind::ethernet, "Ethernet", "Et", 0, anyNumber},
    {Kind::portChannel, "Port-Channel", "Po", 0, anyNumber},
    {Kind::recircChannel, "Recirc-Channel", "Rc", 0, anyNumber},
    {Kind::mlag, "Mlag", "Ml", 0, anyNumber},
    {Kind::vlan, "Vlan", "Vl", 1, 4094},
    {Kind::vxlan, "Vxlan", "Vx", 0, anyNumber},
    {Kind::loopback, "Loopback", "Lo", 0, anyNumber},
    {Kind::management, "Management", "Ma", 0, anyNumber},
}};

// Rows start at ethernet, so kind 1 is row 0. For none the index wraps round and at() throws,
// which is why the string methods rule out the empty identifier first.
Naming const& namingOf(Kind kind) {
    return namings.at(static_cast<std::size_t>(kind) - 1);
}

// An Ethernet port has up to three numbers: twelve bits for the first, then a byte for each of the
// others, which holds the number plus one, or zero when the name has no such number.
std::optional<std::uint32_t> parseEthernet(std::string_view text) {
    // The text 3/1 gives 3 << 16 | 2 << 8 = 0x30200. A fourth number, or an empty one as in 3/,
    // ends in nothing.
    std::uint32_t packed = 0;
    for (int shift : {16, 8, 0}) {
        bool const first = shift == 16;
        auto const slash = text.find('/');
        // At most 254 after a slash, so that plus one still fits the byte.
        auto const number = parseDecimal(text.substr(0, slash), first ? 0xfff : 0xfe);
        if (!number) break;
        packed |= (first ? *number : *number + 1) << shift;
        if (slash == std::string_view::npos) return packed;
        text.remove_prefix(slash + 1);
    }
    return std::nullopt;
}

std::string numberText(IntfId id) {
    if (id.kind() != Kind::ethernet) return std::to_string(id.number());
    std::string text = std::to_string(id.number() >> 16);
    for (int shift : {8, 0}) {
        if (auto const stored = (id.number() >> shift) & 0xff) text.append("/").append(std::to_string(stored - 1));
    }
    return text;
}

}  // namespace

IntfId::IntfId(std::string_view name) {
    auto const id = parse(name);
    if (!id) refuse(name, "interface name");
    *this = *id;
}

IntfId::IntfId(Kind kind, std::uint32_t number) : id_(static_cast<std::uint32_t>(kind) << numberBits | number) {
    Naming const& naming = namingOf(kind);
    if (number < naming.min || number > naming.max) refuse(Mdl::concat(naming.name, number), "interface name");
}

std::optional<IntfId> IntfId::parse(std::string_view name) {
    if (name.empty()) return IntfId();
    for (Naming const& naming : namings) {
        // No full name begins another, so a row that matches but has a bad number, as in Vlan4095,
        // is followed by no other match.
        if (!name.starts_with(naming.name)) continue;
        auto const digits = name.substr(naming.name.size());
        auto const number = naming.kind == Kind::ethernet ? parseEthernet(digits) : parseDecimal(digits, naming.max);
        // The upper limit was checked in parsing; this stops Vlan0.
        if (number && *number >= naming.min) return IntfId(naming.kind, *number);
    }
    return std::nullopt;
}

std::string IntfId::stringValue() const {
    return empty() ? "" : std::string(namingOf(kind()).name) + numberText(*this);
}

std::string IntfId::shortName() const {
    return empty() ? "" : std::string(namingOf(kind()).shortName) + numberText(*this);
}

}  // namespace Wirekit
