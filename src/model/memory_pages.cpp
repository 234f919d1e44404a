// Reads the process's page map (/proc/self/pagemap: one 64-bit entry per
// memory page, bit 63 present, bit 62 swapped out), which any process may
// read for itself.
#include "model/memory_pages.h"

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::uintptr_t memory_page_size() {
    static const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uintptr_t>(size) : 0;
}

int page_map() {
    static const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    return fd;
}

constexpr std::uint64_t in_use = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 62);  // present or swapped

// Pages from `first` to `last` that share the state of `first`: how many, and
// that state; 0 when the page map cannot be read.
std::uintptr_t same_state_pages(std::uintptr_t first, std::uintptr_t last, bool& never_written) {
    const int fd = page_map();
    if (fd < 0) return 0;
    std::uint64_t entries[512];
    std::uintptr_t counted = 0;
    for (std::uintptr_t at = first; at <= last;) {
        const auto count = static_cast<std::size_t>(std::min<std::uintptr_t>(last - at + 1, 512));
        const ssize_t got = ::pread(fd, entries, count * sizeof entries[0], static_cast<off_t>(at * sizeof entries[0]));
        if (got != static_cast<ssize_t>(count * sizeof entries[0])) return 0;
        if (at == first) never_written = (entries[0] & in_use) == 0;
        for (std::size_t i = 0; i < count; ++i, ++counted)
            if (((entries[i] & in_use) == 0) != never_written) return counted;
        at += count;
    }
    return counted;
}

}  // namespace

std::size_t memory_run_bytes(const void* begin, std::size_t bytes, bool& never_written) {
    never_written = false;
    const std::uintptr_t page = memory_page_size();
    if (bytes == 0 || page == 0) return bytes;
    const auto address = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = address / page, last = (address + bytes - 1) / page;
    const std::uintptr_t pages = same_state_pages(first, last, never_written);
    if (pages == 0) {
        never_written = false;
        return bytes;
    }
    const std::uintptr_t run_end = (first + pages) * page;  // the first byte past the run
    return static_cast<std::size_t>(std::min<std::uintptr_t>(run_end - address, bytes));
}

bool memory_never_written(const void* begin, std::size_t bytes) {
    bool never_written = false;
    return bytes > 0 && memory_run_bytes(begin, bytes, never_written) == bytes && never_written;
}
