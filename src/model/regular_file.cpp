// Opening only regular files: O_NONBLOCK keeps open() from waiting for a
// writer on a FIFO, fstat on the open descriptor decides (no gap between a
// check and the open), and the descriptor then reads as usual.
#include "model/regular_file.h"

#include "model/file_calls.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each failure after the open closes the descriptor before returning -1, so the caller has
// something to close only on success. With a null outcome the reason goes into a local that is
// dropped.
int open_checked_file(const char* name, FileRead* outcome, bool follow_links) {
    FileRead ignored;
    FileRead& result = outcome ? *outcome : ignored;
    // O_NOCTTY keeps a terminal opened by this name from becoming the process's controlling
    // terminal before fstat can refuse it. O_NOFOLLOW concerns only the last part of the path;
    // links in the folders before it are still followed.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    int fd;
    do fd = file_calls.open(name, flags, 0);
    while (fd < 0 && errno == EINTR);
    // With links followed, ELOOP can still come from links that lead round in a circle, and that
    // too ends as not_regular.
    if (fd < 0) {
        // A link where none is followed (ELOOP) is refused as not a regular file.
        result = errno == ENOENT || errno == ENOTDIR ? FileRead::missing
                 : errno == ELOOP                    ? FileRead::not_regular
                                                     : FileRead::unreadable;
        return -1;
    }
    struct stat st;
    if (file_calls.fstat(fd, &st) != 0) {
        file_calls.close(fd);
        result = FileRead::unreadable;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        file_calls.close(fd);
        result = FileRead::not_regular;
        return -1;
    }
    // F_SETFL replaces the status flags as a whole, so the current ones are read first and only
    // O_NONBLOCK is taken out.
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
        file_calls.close(fd);
        result = FileRead::unreadable;
        return -1;
    }
    result = FileRead::read;
    return fd;
}

int open_regular_file(const char* name) { return open_checked_file(name); }

bool regular_file_readable(const char* name) {
    int fd = open_regular_file(name);
    if (fd < 0) return false;
    file_calls.close(fd);
    return true;
}

FileRead read_bounded_file(const char* name, std::size_t max_bytes, std::string& bytes, bool follow_links) {
    bytes.clear();
    FileRead result;
    const int fd = open_checked_file(name, &result, follow_links);
    if (fd < 0) return result;
    struct stat st;
    if (file_calls.fstat(fd, &st) != 0) {
        result = FileRead::unreadable;
    } else if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        result = FileRead::too_large;
    } else {
        // The size fstat gave, plus one byte past it to see whether the file
        // grew; growth is followed only up to one byte past the bound.
        bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
        // A file of 100 bytes that does not change gets a 101-byte buffer: the first read can give
        // 100, the next asks for the one byte left and gets 0, which ends the loop without growing
        // the buffer.
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size()) {
                // A full buffer longer than the bound already proves the file too large. With a
                // bound of 100 and a size of 60, the buffer goes from 61 to min(101, 122) = 101
                // and no further.
                if (bytes.size() > max_bytes) break;
                bytes.resize(std::min(max_bytes + 1, bytes.size() * 2));
            }
            const ssize_t n = file_calls.read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = FileRead::unreadable;
                break;
            }
            if (n == 0) break;
            have += static_cast<std::size_t>(n);
        }
        // Cuts off the unread tail, which also covers a file that shrank after fstat.
        bytes.resize(have);
        if (result == FileRead::read && have > max_bytes) result = FileRead::too_large;
    }
    file_calls.close(fd);
    if (result != FileRead::read) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return result;
}

std::string bytes_text(std::uint64_t bytes) {
    // A larger unit is used only when it divides exactly, so nothing is rounded: 1572864 is "1536
    // KB" and 1025 is "1025 bytes".
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string file_read_refusal(FileRead outcome, std::size_t max_bytes, const std::string& kind) {
    switch (outcome) {
        case FileRead::read: break;
        case FileRead::missing: return "is missing";
        case FileRead::not_regular: return "is not a regular file (a FIFO, a device or a folder)";
        case FileRead::too_large: return "is larger than " + bytes_text(max_bytes) + ", the most " + kind + " may be";
        case FileRead::unreadable: return "cannot be read";
    }
    return "";
}

SmallFileRead read_small_regular_file(const char* name, std::size_t max_bytes, std::string& bytes) {
    switch (read_bounded_file(name, max_bytes, bytes)) {
        case FileRead::read: return SmallFileRead::read;
        case FileRead::too_large: return SmallFileRead::too_large;
        // not_regular and unreadable are folded into missing here, so a caller cannot tell them
        // apart.
        default: return SmallFileRead::missing;
    }
}
