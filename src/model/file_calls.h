// The file calls that change files (and the free-space query that decides
// whether to write), and the reads of files the program did not write,
// gathered in one table so that a test can make any one of them fail, or end
// the process, at a chosen moment. Everything else calls the real functions
// through it.
#pragma once

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*link)(const char* from, const char* to);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    // Removing a name (or with AT_REMOVEDIR an empty directory) relative to an open directory; never follows a link.
    int (*unlinkat)(int dir_fd, const char* name, int flags);
    int (*mkdir)(const char* path, mode_t mode);
    int (*statvfs)(const char* path, struct statvfs* out);
    // Starts writing a file's bytes to the disk without waiting (a hint: its
    // failure only leaves the work to the fsync that follows).
    int (*start_writeback)(int fd, off_t offset, off_t count);
    ssize_t (*read)(int fd, void* bytes, size_t count);
    int (*fstat)(int fd, struct stat* status);
};

// The C library's own calls.
extern const FileCalls real_file_calls;

// The table saving goes through; real_file_calls unless a test installed another.
extern FileCalls file_calls;
