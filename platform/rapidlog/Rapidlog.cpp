#include "platform/rapidlog/Rapidlog.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <numeric>

namespace Rapidlog {
namespace {

/// The start of the file. The ring of records follows it.
struct Header {
    std::array<char, 8> magic;
    std::uint64_t recordsWritten;
    std::uint32_t ringRecords;
    std::uint32_t descriptionBytes;
    /// For each message its function and its text, each ended by NUL.
    std::array<char, std::size_t{128} * 1024> descriptions;
};

constexpr std::uint32_t noDescription = UINT32_MAX;

struct File {
    Header* header = nullptr;
    Record* ring = nullptr;
    std::size_t size = 0;
    std::size_t maxStringLength = 0;
    std::uint32_t next = 0;
    std::uint32_t generation = 0;
} file;

std::string pathOf(std::string name) {
    auto const place = name.find("%d");
    if (place != std::string::npos) name.replace(place, 2, std::to_string(getpid()));
    char const* const directory = std::getenv("RAPIDLOGDIR");
    return directory && *directory ? std::string(directory) + "/" + name : name;
}

void* mapNewFile(std::string const& path, std::size_t size) {
    // A new file, never a truncated one: another process may have the old one mapped.
    unlink(path.c_str());
    int const fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    // The blocks are reserved now, because a full disk would later be a fault on a write.
    void* const memory = posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0
                             ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                             : MAP_FAILED;
    ::close(fd);
    return memory == MAP_FAILED ? nullptr : memory;
}

std::uint32_t describe(Message const& message) {
    std::string const description = std::string(message.function) + '\0' + message.text + '\0';
    std::uint32_t const offset = file.header->descriptionBytes;
    if (description.size() > file.header->descriptions.size() - offset) return noDescription;
    description.copy(&file.header->descriptions.at(offset), description.size());
    file.header->descriptionBytes += static_cast<std::uint32_t>(description.size());
    return offset;
}

}  // namespace

bool initialize(std::string const& fileName, SizeSpec const& sizes, std::size_t maxStringLength) {
    close();
    std::size_t const ringRecords = std::accumulate(sizes.begin(), sizes.end(), std::size_t{0}) * 1024 / sizeof(Record);
    std::size_t const size = sizeof(Header) + ringRecords * sizeof(Record);
    auto* const header = static_cast<Header*>(ringRecords > 0 ? mapNewFile(pathOf(fileName), size) : nullptr);
    if (!header) return false;
    header->magic = {"RAPIDLG"};
    header->ringRecords = static_cast<std::uint32_t>(ringRecords);
    file = {.header = header,
            .ring = reinterpret_cast<Record*>(header + 1),
            .size = size,
            .maxStringLength = maxStringLength,
            .generation = file.generation + 1};
    return true;
}

void close() {
    if (file.header) munmap(file.header, file.size);
    file.header = nullptr;
}

void Record::appendText(std::string_view text) {
    if (!text.empty()) append(text.data(), std::min(text.size(), file.maxStringLength));
    append("", 1);
}

Record* beginRecord(Message& message) {
    if (!file.header) return nullptr;
    if (message.generation != file.generation) {
        message.offset = describe(message);
        message.generation = file.generation;
    }
    Record& record = file.ring[file.next];
    if (++file.next == file.header->ringRecords) file.next = 0;
    ++file.header->recordsWritten;

    // The coarse clock costs next to nothing, and the ring keeps the exact order.
    timespec time{};
    clock_gettime(CLOCK_REALTIME_COARSE, &time);
    record.nanoseconds = static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    record.message = message.offset;
    record.length = 0;
    return &record;
}

}  // namespace Rapidlog
