// The file calls that saving and reading make, gathered in one table so that a test can
// make any one of them fail, or end the process, at a chosen moment. Everything
// else calls the real functions through it.
#pragma once

#include <sys/stat.h>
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
    ssize_t (*read)(int fd, void* bytes, size_t count);
    int (*fstat)(int fd, struct stat* status);
};

// The C library's own calls.
extern const FileCalls real_file_calls;

// The table saving goes through; real_file_calls unless a test installed another.
extern FileCalls file_calls;
