// The real file calls behind the table that saving goes through.
#include "model/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// Gathers the system's file calls into a constant table and a writable copy, so replacing an entry
// in file_calls redirects later calls made through it. Wrappers give variadic ::open and others
// the exact pointer types.
static int real_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
static int real_rename(const char* from, const char* to) { return std::rename(from, to); }
static int real_statvfs(const char* path, struct statvfs* out) { return ::statvfs(path, out); }
// Starts writeback without waiting for it to finish; file metadata is not flushed, so durability
// still needs fsync.
static int real_start_writeback(int fd, off_t offset, off_t count) {
    return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

static int real_fstat(int fd, struct stat* status) { return ::fstat(fd, status); }

// Entries follow FileCalls' member order; swapping fsync and close, which share a type, would
// still compile.
constexpr FileCalls real_file_calls = {real_open,
                                       ::write,
                                       ::fsync,
                                       ::close,
                                       ::fchmod,
                                       ::fchown,
                                       ::link,
                                       real_rename,
                                       ::unlink,
                                       ::unlinkat,
                                       ::mkdir,
                                       real_statvfs,
                                       real_start_writeback,
                                       ::read,
                                       real_fstat};

// Constant-initialised, so usable even from other files' static constructors.
FileCalls file_calls = real_file_calls;
