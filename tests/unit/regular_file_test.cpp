// Opening only regular files: FIFOs, devices, directories and dangling links
// count as missing and are never waited on; links to regular files open. The
// bounded read tells each refusal apart.
#include "model/regular_file.h"
#include "harness.h"
#include "model/file_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void write_text(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// Makes `name` in the current directory as the kind of entry named by `kind`.
void make_entry(const std::string& kind, const std::string& name) {
    if (kind == "regular file")
        write_text(name, "text\n");
    else if (kind == "link to a regular file") {
        write_text("target.txt", "text\n");
        fs::create_symlink("target.txt", name);
    } else if (kind == "fifo")
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    else if (kind == "directory")
        fs::create_directory(name);
    else if (kind == "link to /dev/zero")
        fs::create_symlink("/dev/zero", name);
    else if (kind == "link to /dev/null")
        fs::create_symlink("/dev/null", name);
    else if (kind == "dangling link")
        fs::create_symlink("nowhere.txt", name);
    else if (kind == "link to a fifo") {
        ASSERT_EQ(::mkfifo("pipe", 0600), 0);
        fs::create_symlink("pipe", name);
    } else {
        ASSERT_EQ(kind, "missing");
    }
}

struct Kind {
    const char* kind;
    bool opens;
};
const Kind kinds[] = {
    {"regular file", true},   {"link to a regular file", true}, {"fifo", false},
    {"directory", false},     {"link to /dev/zero", false},     {"link to /dev/null", false},
    {"dangling link", false}, {"link to a fifo", false},        {"missing", false},
};

}  // namespace

// A FIFO without a writer would block a plain open() for ever: the test ends only if it is not waited on.
TEST(RegularFile, OnlyRegularFilesAndLinksToThemOpen) {
    for (const Kind& k : kinds) {
        harness::WorkDir dir;
        make_entry(k.kind, "entry");
        int fd = open_regular_file("entry");
        EXPECT_EQ(fd >= 0, k.opens) << k.kind;
        EXPECT_EQ(regular_file_readable("entry"), k.opens) << k.kind;
        if (fd >= 0) {
            char buffer[16];
            EXPECT_EQ(::read(fd, buffer, sizeof buffer), 5) << k.kind << ": the descriptor reads as usual";
            ::close(fd);
        }
        std::string bytes = "old";
        EXPECT_EQ(read_small_regular_file("entry", 100, bytes), k.opens ? SmallFileRead::read : SmallFileRead::missing)
            << k.kind;
        EXPECT_EQ(bytes, k.opens ? "text\n" : "") << k.kind;
    }
}

TEST(RegularFile, SmallFilesAreReadUpToTheirLimit) {
    harness::WorkDir dir;
    dir.write("ten.txt", "0123456789");
    std::string bytes;
    EXPECT_EQ(read_small_regular_file("ten.txt", 10, bytes), SmallFileRead::read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(read_small_regular_file("ten.txt", 9, bytes), SmallFileRead::too_large);
    EXPECT_EQ(bytes, "");
    // A sparse file of 2 GB is refused from its size, without being read.
    {
        std::FILE* f = std::fopen("huge.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(::truncate("huge.txt", 2'000'000'000), 0);
    }
    EXPECT_EQ(read_small_regular_file("huge.txt", 1 << 20, bytes), SmallFileRead::too_large);
}

// The one checked read: each kind of entry gets its own outcome, so that a
// message can say "not a regular file" rather than "missing".
TEST(BoundedRead, EachKindOfEntryHasItsOutcome) {
    struct Case {
        const char* kind;
        FileRead outcome;
    };
    const Case cases[] = {
        {"regular file", FileRead::read},
        {"link to a regular file", FileRead::read},
        {"fifo", FileRead::not_regular},
        {"directory", FileRead::not_regular},
        {"link to /dev/zero", FileRead::not_regular},
        {"link to a fifo", FileRead::not_regular},
        {"dangling link", FileRead::missing},
        {"missing", FileRead::missing},
    };
    for (const Case& c : cases) {
        harness::WorkDir dir;
        make_entry(c.kind, "entry");
        std::string bytes = "old";
        EXPECT_EQ(read_bounded_file("entry", 100, bytes), c.outcome) << c.kind;
        EXPECT_EQ(bytes, c.outcome == FileRead::read ? "text\n" : "") << c.kind;
    }
}

TEST(BoundedRead, LinksAreRefusedWhereNoneIsFollowed) {
    harness::WorkDir dir;
    make_entry("link to a regular file", "entry");
    std::string bytes;
    EXPECT_EQ(read_bounded_file("entry", 100, bytes, false), FileRead::not_regular);
    EXPECT_EQ(read_bounded_file("target.txt", 100, bytes, false), FileRead::read);
    EXPECT_EQ(bytes, "text\n");
}

TEST(BoundedRead, TheBoundHoldsAndTheRefusalNamesIt) {
    harness::WorkDir dir;
    dir.write("ten.txt", "0123456789");
    std::string bytes;
    EXPECT_EQ(read_bounded_file("ten.txt", 10, bytes), FileRead::read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(read_bounded_file("ten.txt", 9, bytes), FileRead::too_large);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(file_read_refusal(FileRead::too_large, std::size_t{16} << 20, "a tileset file"),
              "is larger than 16 MB, the most a tileset file may be");
    EXPECT_EQ(file_read_refusal(FileRead::not_regular, 0, "a map file"),
              "is not a regular file (a FIFO, a device or a folder)");
}

// Every call goes through file_calls: a read that fails is told, not taken for the end of the file.
TEST(BoundedRead, AFailedReadIsUnreadableNotShort) {
    harness::WorkDir dir;
    dir.write("ten.txt", "0123456789");
    file_calls.read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    std::string bytes;
    const FileRead outcome = read_bounded_file("ten.txt", 100, bytes);
    file_calls = real_file_calls;
    EXPECT_EQ(outcome, FileRead::unreadable);
    EXPECT_EQ(bytes, "");
}
