// The scratch directories and tree snapshots of the saving tests.
#include "save_fixture.h"

#include "model/file_calls.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace save_test {

ScratchDir::ScratchDir() {
    // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
    // writable string and holds the finished path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tarvilo-save-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& content, fs::perms mode) const {
    write_file(path_ / name, content, mode);
}

std::string ScratchDir::read(const std::string& name) const { return read_file(path_ / name); }

// Empties the directory but keeps it, so path_ stays valid for the next case.
void ScratchDir::clear() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const fs::path& path, const std::string& content, fs::perms mode) {
    // Removing the name first means a symbolic link at this path is replaced rather than written
    // through. A missing file is no error here.
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << content;
    // Set explicitly because the mode of a newly created file is cut down by the umask.
    fs::permissions(path, mode);
}

// One instance, built on the first call. Its cells carry over from test to test, so a test empties
// it before setting its own.
Grids& Grids::shared() {
    static Grids grids;
    return grids;
}

std::string fingerprint(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull, size = 0;
    std::vector<char> piece(1 << 20);
    while (in) {
        // The last read usually comes up short and sets the fail state, yet gcount still tells how
        // many bytes arrived, so they are hashed before the loop ends.
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(piece[i])) * 1099511628211ull;
        size += got;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%llu bytes, hash %016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(hash));
    return text;
}

namespace {

// Counted from 1. With 0 no call fails, since the count is at least 1 when compared.
int fail_at_call = 0;
bool kill_at_call = false;
std::vector<CallNote> notes;
// Lets calls that take only a descriptor be noted under the path it was opened with.
std::map<int, std::string> open_paths;

// Notes the call; true when this is the one to fail (errno set), and it is not made.
bool injected(const char* op, const std::string& path) {
    // Noted before the comparison, so the count includes this call: with fail_at_call 3, two notes
    // are already there and the third call fails.
    notes.push_back({op, path, true, 0});
    if (static_cast<int>(notes.size()) != fail_at_call) return false;
    // SIGKILL cannot be caught, so the process ends before the call is made and no clean-up runs.
    // Only a forked child should get here.
    if (kill_at_call) ::raise(SIGKILL);
    notes.back().made = false;
    errno = EIO;
    return true;
}

std::string path_of(int fd) {
    auto found = open_paths.find(fd);
    return found == open_paths.end() ? "fd " + std::to_string(fd) : found->second;
}

// Fills in the newest note, so it must follow the injected() of the same call with no other noted
// call between them.
template <typename Result>
Result noted(Result result) {
    notes.back().result = static_cast<int>(result);
    return result;
}

int noted_open(const char* path, int flags, mode_t mode) {
    if (injected("open", path)) return -1;
    const int fd = noted(real_file_calls.open(path, flags, mode));
    if (fd >= 0) open_paths[fd] = path;
    return fd;
}
ssize_t noted_write(int fd, const void* bytes, size_t count) {
    return injected("write", path_of(fd)) ? -1 : noted(real_file_calls.write(fd, bytes, count));
}
// The data need not reach the disk for these tests, and a real fsync costs
// milliseconds: the call is noted and succeeds.
int noted_fsync(int fd) { return injected("fsync", path_of(fd)) ? -1 : 0; }
int noted_close(int fd) {
    // A close that fails still releases the descriptor, as close() does.
    const bool fail = injected("close", path_of(fd));
    const int result = real_file_calls.close(fd);
    // The system may give the same number to a later open, so the old path must not stay attached
    // to it.
    open_paths.erase(fd);
    return fail ? -1 : noted(result);
}
int noted_fchmod(int fd, mode_t mode) {
    return injected("fchmod", path_of(fd)) ? -1 : noted(real_file_calls.fchmod(fd, mode));
}
int noted_fchown(int fd, uid_t owner, gid_t group) {
    return injected("fchown", path_of(fd)) ? -1 : noted(real_file_calls.fchown(fd, owner, group));
}
int noted_link(const char* from, const char* to) {
    return injected("link", std::string(from) + " -> " + to) ? -1 : noted(real_file_calls.link(from, to));
}
int noted_rename(const char* from, const char* to) {
    return injected("rename", std::string(from) + " -> " + to) ? -1 : noted(real_file_calls.rename(from, to));
}
int noted_unlink(const char* path) { return injected("unlink", path) ? -1 : noted(real_file_calls.unlink(path)); }
int noted_unlinkat(int dir_fd, const char* name, int flags) {
    return injected("unlinkat", name) ? -1 : noted(real_file_calls.unlinkat(dir_fd, name, flags));
}
int noted_mkdir(const char* path, mode_t mode) {
    return injected("mkdir", path) ? -1 : noted(real_file_calls.mkdir(path, mode));
}
int noted_start_writeback(int fd, off_t offset, off_t count) {
    return injected("start_writeback", path_of(fd)) ? -1 : noted(real_file_calls.start_writeback(fd, offset, count));
}

}  // namespace

// Starts a fresh count. A test can run once with 0 to learn how many calls a save makes, then once
// for each k up to that number.
void install_calls(int fail_at, bool kill) {
    fail_at_call = fail_at;
    kill_at_call = kill;
    notes.clear();
    open_paths.clear();
    // Starting from the real table leaves any entry not replaced below working as usual.
    file_calls = real_file_calls;
    file_calls.open = noted_open;
    file_calls.write = noted_write;
    file_calls.fsync = noted_fsync;
    file_calls.close = noted_close;
    file_calls.fchmod = noted_fchmod;
    file_calls.fchown = noted_fchown;
    file_calls.link = noted_link;
    file_calls.rename = noted_rename;
    file_calls.unlink = noted_unlink;
    file_calls.unlinkat = noted_unlinkat;
    file_calls.mkdir = noted_mkdir;
    file_calls.start_writeback = noted_start_writeback;
}

// The notes are kept, so they can still be read after this; the next install_calls clears them,
// and a caller needing them longer copies them.
void restore_calls() { file_calls = real_file_calls; }

const std::vector<CallNote>& noted_calls() { return notes; }

static void add_entries(const fs::path& root, const fs::path& dir, Tree& tree) {
    for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
        // lstat describes a link itself, not its target.
        struct stat status;
        ::lstat(item.path().c_str(), &status);
        Entry entry{'o', static_cast<unsigned>(status.st_mode & 07777), status.st_uid, status.st_gid, ""};
        if (S_ISREG(status.st_mode)) {
            entry.kind = 'f';
            // Up to 65536 bytes are kept whole; a larger file is compared by size and hash, which
            // keeps the tree small.
            entry.content = status.st_size <= (1 << 16) ? read_file(item.path()) : fingerprint(item.path());
        } else if (S_ISLNK(status.st_mode)) {
            entry.kind = 'l';
            entry.mode = 0;
            entry.content = fs::read_symlink(item.path()).string();
        } else if (S_ISDIR(status.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISFIFO(status.st_mode)) {
            entry.kind = 'p';
        }
        // Keys are relative to the root, such as "sub/level2.txt", so snapshots of two different
        // directories can be compared.
        tree[item.path().lexically_relative(root).string()] = entry;
        // A link to a directory has kind 'l' and is not entered, so links cannot cause an endless
        // descent.
        if (entry.kind == 'd') add_entries(root, item.path(), tree);
    }
}

Tree snapshot(const fs::path& root) {
    Tree tree;
    add_entries(root, root, tree);
    return tree;
}

static std::string describe(const Entry& entry) {
    std::ostringstream text;
    text << entry.kind << " mode " << std::oct << entry.mode << std::dec << " owner " << entry.uid << ":" << entry.gid;
    if (entry.content.size() <= 60)
        text << " \"" << entry.content << "\"";
    else
        text << " " << entry.content.size() << " bytes";
    return text.str();
}

// Empty when the trees match. The first pass finds extra and changed entries, the second those
// that are missing.
std::string tree_difference(const Tree& seen, const Tree& expected) {
    std::string difference;
    for (const auto& [path, entry] : seen) {
        auto other = expected.find(path);
        if (other == expected.end())
            difference += "  left over: " + path + " (" + describe(entry) + ")\n";
        else if (!(other->second == entry))
            difference += "  " + path + " is " + describe(entry) + ", expected " + describe(other->second) + "\n";
    }
    for (const auto& [path, entry] : expected)
        if (!seen.count(path)) difference += "  missing: " + path + " (" + describe(entry) + ")\n";
    return difference;
}

}  // namespace save_test
