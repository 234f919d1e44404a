// The buffered writer of the map files.
#include "model/out_file.h"

#include "model/file_calls.h"
#include "model/file_failure.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A write() may take fewer bytes than asked, so this loops until all are out; an interrupted call
// is repeated. A result of 0 sets no errno and is noted as a full disk.
bool write_all(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = file_calls.write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            note_file_error(n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sends the first `count` bytes of the buffer but leaves `used` alone: the callers adjust it.
void write_out(OutFile& out, std::size_t count) {
    if (out.memory) {
        out.memory->append(out.buffer.get(), count);
        return;
    }
    if (!out.failed && count > 0 && !write_all(out.fd, out.buffer.get(), count)) out.failed = true;
    out.written += count;
    // With pieces of 1 MiB and a writeback_piece of 8 MiB, this starts once per eight full pieces,
    // covering just the bytes since the last start.
    if (out.write_back_early && !out.failed && out.written - out.written_back >= writeback_piece) {
        file_calls.start_writeback(out.fd, static_cast<off_t>(out.written_back),
                                   static_cast<off_t>(out.written - out.written_back));
        out.written_back = out.written;
    }
}

}  // namespace

// Needs at least a whole piece buffered. With 1048676 bytes in use, 1048576 go out and the last
// 100 move to the front.
void out_write_piece(OutFile& out) {
    write_out(out, out_buffer_size);
    out.used -= out_buffer_size;
    std::memmove(out.buffer.get(), out.buffer.get() + out_buffer_size, out.used);
}

bool create_out_file(OutFile& out, const char* name) {
    // The result is not checked: if the old name is still there, O_EXCL makes the open fail, and
    // that is noted.
    file_calls.unlink(name);
    out.memory = nullptr;
    out.fd = file_calls.open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    out.used = 0;
    out.failed = out.fd < 0;
    if (out.failed) note_file_error(errno);
    // Reset on each creation, so a caller that wants early write-back sets it after this call.
    out.write_back_early = false;
    out.written = out.written_back = 0;
    if (!out.buffer) out.buffer = std::make_unique_for_overwrite<char[]>(out_buffer_size + out_buffer_slack);
    return !out.failed;
}

// `memory` is held by pointer and must outlive the writing, until the finish or abandon call.
void create_memory_out(OutFile& out, std::string& memory) {
    out.fd = -1;
    out.memory = &memory;
    memory.clear();
    out.used = 0;
    out.failed = false;
    if (!out.buffer) out.buffer = std::make_unique_for_overwrite<char[]>(out_buffer_size + out_buffer_slack);
}

void put_bytes(OutFile& out, const char* bytes, std::size_t count) {
    while (count > 0) {
        // out_reserve promises no more than out_buffer_slack bytes of room, so longer input is
        // copied in parts with a commit after each.
        std::size_t part = count < out_buffer_slack ? count : out_buffer_slack;
        std::memcpy(out_reserve(out), bytes, part);
        out_commit(out, part);
        bytes += part;
        count -= part;
    }
}

bool finish_out_file(OutFile& out, bool sync) {
    if (out.memory) {
        write_out(out, out.used);
        out.used = 0;
        out.memory = nullptr;
        return true;
    }
    if (out.fd < 0) return false;
    write_out(out, out.used);
    out.used = 0;
    // After a failed write the sync is skipped, but the file is still closed below.
    if (sync && !out.failed && file_calls.fsync(out.fd) != 0) {
        note_file_error(errno);
        out.failed = true;
    }
    if (file_calls.close(out.fd) != 0) {
        note_file_error(errno);
        out.failed = true;
    }
    out.fd = -1;
    return !out.failed;
}

void abandon_out_file(OutFile& out) {
    out.memory = nullptr;
    if (out.fd >= 0) file_calls.close(out.fd);
    out.fd = -1;
    out.failed = true;
}

const char* const partial_tag = ".partial-";
const char* const merging_tag = ".merging-";

std::string process_temporary(const std::string& path, const char* tag) {
    return path + tag + std::to_string(::getpid()) + ".saving";
}

void remove_dead_temporaries(const std::string& dir, const char* tag) {
    const int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return;
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // dir_fd stays open for fstatat and unlinkat.
    const int listing = ::dup(dir_fd);
    DIR* listed = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!listed && listing >= 0) ::close(listing);
    const std::string marker = tag, end = ".saving";
    std::vector<std::string> dead;
    while (listed) {
        const dirent* entry = ::readdir(listed);
        if (!entry) break;
        const std::string name = entry->d_name;
        const std::size_t at = name.rfind(marker);
        if (at == std::string::npos || at == 0 || name.size() <= at + marker.size() + end.size() ||
            name.compare(name.size() - end.size(), end.size(), end) != 0)
            continue;
        // For "map1.txt.partial-1234.saving" the tag is at 8, so the digits start at 17 and are 28
        // - 7 - 8 - 9 = 4 long.
        const std::string digits = name.substr(at + marker.size(), name.size() - end.size() - at - marker.size());
        // Nine digits at most keep the number within int, so stol cannot throw.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only asks whether the process exists. Just ESRCH proves it gone; EPERM, for
        // one, means it runs under another user.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;  // its process may still be writing it
        struct stat status;
        if (::fstatat(dir_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
        dead.push_back(name);
    }
    if (listed) ::closedir(listed);
    // Removal waits until the listing is closed, so the directory is not changed by this loop
    // while readdir walks it.
    for (const std::string& name : dead) file_calls.unlinkat(dir_fd, name.c_str(), 0);
    ::close(dir_fd);
}
