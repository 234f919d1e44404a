// A file mapped into memory for reading, whole: how the command words that
// compare or merge map files read them where they lie instead of copying them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A file mapped into memory for reading, whole; unmapped when dropped.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { drop(); }
    // False when the file cannot be opened or mapped.
    bool map(const std::string& path) {
        drop();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0;
        size_ = ok ? static_cast<std::size_t>(st.st_size) : 0;
        if (ok && size_ > 0) {
            // Populated at once: one call maps every page the page cache holds.
            void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            ok = at != MAP_FAILED;
            data_ = ok ? static_cast<const char*>(at) : nullptr;
        }
        ::close(fd);
        if (!ok) size_ = 0;
        return ok;
    }
    void drop() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }
    std::string_view bytes() const { return {data_ ? data_ : "", size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};
