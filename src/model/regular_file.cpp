// Opening only regular files: O_NONBLOCK keeps open() from waiting for a
// writer on a FIFO, fstat on the open descriptor decides (no gap between a
// check and the open), and the descriptor then reads as usual.
#include "model/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const char* name) {
    int fd;
    do fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool regular_file_readable(const char* name) {
    int fd = open_regular_file(name);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

SmallFileRead read_small_regular_file(const char* name, std::size_t max_bytes, std::string& bytes) {
    bytes.clear();
    int fd = open_regular_file(name);
    if (fd < 0) return SmallFileRead::missing;
    struct stat st;
    SmallFileRead result = SmallFileRead::read;
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        result = SmallFileRead::too_large;
    } else {
        // Read up to one byte past the limit, so that a file grown since fstat is still caught.
        bytes.resize(max_bytes + 1);
        std::size_t have = 0;
        while (have < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        bytes.resize(have);
        if (have > max_bytes) {
            bytes.clear();
            result = SmallFileRead::too_large;
        }
    }
    ::close(fd);
    return result;
}
