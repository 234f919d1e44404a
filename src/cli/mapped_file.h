// A file mapped into memory for reading, whole: how the command words that
// compare or merge map files read them where they lie instead of copying them.
// The file is opened as every file the program did not write is (never
// waited on, refused unless regular), and its first bytes are judged before
// the rest is mapped: a huge file is refused from its size.
#pragma once

#include "model/file_calls.h"
#include "model/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A file mapped into memory for reading, whole; unmapped when dropped.
class MappedFile {
public:
    // Given the file's first `head_bytes` bytes (fewer in a shorter file) and
    // its size: empty when it may be mapped, otherwise why not.
    using Judge = std::function<std::string(std::string_view head, std::uint64_t file_size)>;

    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { drop(); }
    // False when the file is missing, not a regular file, cannot be mapped,
    // or `judge` refuses it; fault() then says which.
    bool map(const std::string& path, std::size_t head_bytes = 0, const Judge& judge = nullptr) {
        drop();
        FileRead outcome;
        const int fd = open_checked_file(path.c_str(), &outcome);
        if (fd < 0) {
            fault_ = path + " " + file_read_refusal(outcome, 0, "a map file");
            return false;
        }
        struct stat st;
        bool ok = file_calls.fstat(fd, &st) == 0;
        const std::uint64_t file_size = ok ? static_cast<std::uint64_t>(st.st_size) : 0;
        if (ok && judge) {
            std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(head_bytes, file_size)), '\0');
            std::size_t have = 0;
            while (have < head.size()) {
                const ssize_t n = ::pread(fd, head.data() + have, head.size() - have, static_cast<off_t>(have));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                have += static_cast<std::size_t>(n);
            }
            head.resize(have);
            fault_ = judge(head, file_size);
            ok = fault_.empty();
        } else if (!ok) {
            fault_ = path + " cannot be read";
        }
        size_ = ok ? static_cast<std::size_t>(file_size) : 0;
        if (ok && size_ > 0) {
            // Populated at once: one call maps every page the page cache holds.
            void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            ok = at != MAP_FAILED;
            data_ = ok ? static_cast<const char*>(at) : nullptr;
            if (!ok) fault_ = path + " cannot be read";
        }
        file_calls.close(fd);
        if (!ok) size_ = 0;
        return ok;
    }
    void drop() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }
    std::string_view bytes() const { return {data_ ? data_ : "", size_}; }
    // Why the last map() failed.
    const std::string& fault() const { return fault_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string fault_;
};
