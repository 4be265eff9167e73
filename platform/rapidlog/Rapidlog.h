#pragma once

// A binary trace that is cheap enough to stay on: a ring of fixed-size records in a memory-mapped
// file, which outlives a crash. The file also holds the text of every message that was used.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace Rapidlog {

/// Shares of the ring in KiB, one per trace level. The ring is as large as their sum.
using SizeSpec = std::array<std::uint32_t, 10>;

/// Opens the trace file in `RAPIDLOGDIR`, else in the working directory, in place of any earlier
/// one. "%d" in the name is the process id. Texts in records are cut to `maxStringLength` bytes.
/// Returns false, and leaves tracing off, when the file cannot be made.
bool initialize(std::string const& fileName, SizeSpec const& sizes, std::size_t maxStringLength);
void close();

/// One place in the code that writes records.
struct Message {
    char const* function;
    char const* text;
    /// Where the description stands in the file that `generation` counts.
    std::uint32_t offset = 0;
    std::uint32_t generation = 0;
};

struct Record {
    std::uint64_t nanoseconds;
    std::uint32_t message;
    std::uint32_t length;
    std::array<char, 80> arguments;

    void append(void const* bytes, std::size_t count) {
        count = std::min(count, arguments.size() - length);
        std::memcpy(arguments.data() + length, bytes, count);
        length += static_cast<std::uint32_t>(count);
    }
    void appendText(std::string_view text);
};

/// The next record of the ring, stamped and without arguments; null while tracing is off.
Record* beginRecord(Message&);

template <class T>
void appendArgument(Record& record, T const& value) {
    if constexpr (std::is_convertible_v<T const&, std::string_view>) {
        record.appendText(value);
    } else if constexpr (std::is_trivially_copyable_v<T>) {
        record.append(&value, sizeof value);
    } else {
        record.appendText(value.stringValue());
    }
}

template <class... Args>
void write(Message& message, Args const&... args) {
    if ([[maybe_unused]] Record* const record = beginRecord(message)) (appendArgument(*record, args), ...);
}

}  // namespace Rapidlog

/// Writes one record. `text` is a literal with a "%s" for each argument; an argument is a text or
/// a plain value such as a number or an address.
#define RAPIDLOG(text, ...) \
    do { \
        static Rapidlog::Message rapidlogMessage{__PRETTY_FUNCTION__, text}; \
        Rapidlog::write(rapidlogMessage __VA_OPT__(, ) __VA_ARGS__); \
    } while (false)
