// Replacing a set of files as one unit through temporaries, a journal and
// backups, and the recovery that finishes or clears away a save that was cut
// short. Every call that changes a file goes through file_calls.
#include "model/set_replace.h"

#include "model/file_calls.h"
#include "model/regular_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const temporary_suffix = ".saving";
const char* const backup_suffix = ".before-save";
const char* const save_journal_name = ".tarvilo-save";

namespace {

// The journal: this first line, then for each file of the set that the save
// writes or removes: 'R' (replaced) or 'D' (deleted), its name, and the final
// target of its link (empty for a plain file), each ended by a NUL byte; then
// the last line. A journal without its last line was cut short while it was
// written, before any rename: it counts as no journal.
constexpr char journal_head[] = "tarvilo save journal 1\n";
constexpr char journal_tail[] = "end\n";
constexpr std::size_t journal_max = 1 << 16;

std::string join(const std::string& dir, const std::string& name) {
    if (name.empty() || name[0] == '/' || dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

std::string backup_path(const SetMember& member) { return member.target + backup_suffix; }

enum class Found { absent, regular, other, unknown };

// What lies behind `name` in `dir`, following links to the end. A link's
// target is given as an absolute path without links; a plain name keeps the
// path it has in `dir`. `unknown`: the path cannot be looked at, or the
// directory that would hold the target does not exist.
Found find_target(const std::string& dir, const std::string& name, SetMember& member) {
    std::string path = join(dir, name);
    bool through_link = false;
    Found found = Found::other;  // a chain of more than 40 links counts as a loop
    for (int hops = 0; hops <= 40; ++hops) {
        if (::lstat(path.c_str(), &member.old) != 0) {
            found = errno == ENOENT ? Found::absent : Found::unknown;
            break;
        }
        if (!S_ISLNK(member.old.st_mode)) {
            found = S_ISREG(member.old.st_mode) ? Found::regular : Found::other;
            break;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return Found::unknown;
        const std::string to(link, static_cast<std::size_t>(length));
        path = to[0] == '/' ? to : join(directory_of(path), to);
        through_link = true;
    }
    if (found == Found::other || found == Found::unknown) return found;
    const std::string base = base_of(path);
    if (base.empty() || base == "." || base == "..") return Found::other;
    char* directory = ::realpath(directory_of(path).c_str(), nullptr);
    if (!directory) return Found::unknown;
    member.canonical = join(directory, base);
    std::free(directory);
    member.name = name;
    member.target = through_link ? member.canonical : join(dir, name);
    member.old_present = found == Found::regular;
    return found;
}

// Syncs a directory, so that the names made or removed in it last.
bool sync_directory(const std::string& path) {
    const int fd = file_calls.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool synced = file_calls.fsync(fd) == 0;
    if (file_calls.close(fd) != 0) synced = false;
    return synced;
}

bool takes_part(const SetMember& member) { return member.replaced || member.old_present; }

// The directories of the targets that the save writes or removes, each once.
bool sync_target_directories(const SetReplace& set) {
    if (!set.sync) return true;
    std::vector<std::string> synced;
    for (const SetMember& member : set.members) {
        if (!takes_part(member)) continue;
        const std::string directory = directory_of(member.target);
        bool seen = false;
        for (const std::string& done : synced) seen = seen || done == directory;
        if (seen) continue;
        if (!sync_directory(directory)) return false;
        synced.push_back(directory);
    }
    return true;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = file_calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string journal_text(const SetReplace& set) {
    std::string text = journal_head;
    for (const SetMember& member : set.members) {
        if (!takes_part(member)) continue;
        text += member.replaced ? 'R' : 'D';
        text += '\0';
        text += member.name;
        text += '\0';
        if (member.target != join(set.dir, member.name)) text += member.target;
        text += '\0';
    }
    return text + journal_tail;
}

// Writes and syncs the journal. `made`: the file was created, and must go again if this fails.
bool write_journal(const SetReplace& set, const std::string& path, bool& made) {
    const int fd = file_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    made = fd >= 0;
    if (!made) return false;
    bool written = write_all(fd, journal_text(set));
    if (written && set.sync && file_calls.fsync(fd) != 0) written = false;
    if (file_calls.close(fd) != 0) written = false;
    return written;
}

struct JournalEntry {
    bool replaced;
    std::string name;
    std::string link_target;
};

enum class JournalState { absent, cut_short, complete, unreadable };

JournalState read_journal(const std::string& path, std::vector<JournalEntry>& entries) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? JournalState::absent : JournalState::unreadable;
    // A link, a FIFO, a device or a journal past its bound is never followed, waited on or read.
    std::string text;
    const FileRead outcome = read_bounded_file(path.c_str(), journal_max, text, false);
    if (outcome == FileRead::missing) return JournalState::absent;
    if (outcome != FileRead::read) return JournalState::unreadable;
    const std::size_t size = text.size();
    const std::string head = journal_head, tail = journal_tail;
    if (size < head.size() + tail.size() || text.compare(size - tail.size(), tail.size(), tail) != 0)
        return JournalState::cut_short;
    if (text.compare(0, head.size(), head) != 0) return JournalState::unreadable;
    // The fields between the head and the tail, three to an entry.
    std::vector<std::string> fields;
    std::size_t at = head.size();
    const std::size_t end = size - tail.size();
    while (at < end) {
        const std::size_t nul = text.find('\0', at);
        if (nul == std::string::npos || nul >= end) return JournalState::unreadable;
        fields.push_back(text.substr(at, nul - at));
        at = nul + 1;
    }
    if (fields.size() % 3 != 0) return JournalState::unreadable;
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        if (fields[i] != "R" && fields[i] != "D") return JournalState::unreadable;
        entries.push_back({fields[i] == "R", fields[i + 1], fields[i + 2]});
    }
    return JournalState::complete;
}

void remove_backups(const SetReplace& set) {
    for (const SetMember& member : set.members)
        if (member.old_present) file_calls.unlink(backup_path(member).c_str());
}

// Puts the old files back after a failure once the journal is written: each
// new file goes back to its temporary and each old one back from its backup,
// and only then the journal goes. Until it goes, recovery would complete the
// new set instead, which the files then still allow at every step.
bool put_old_set_back(SetReplace& set, const std::string& journal) {
    for (auto member = set.members.rbegin(); member != set.members.rend(); ++member) {
        if (member->in_place) {
            if (file_calls.rename(member->target.c_str(), temporary_path(*member).c_str()) != 0) return false;
            member->in_place = false;
        }
        if (member->backed_up) {
            if (file_calls.rename(backup_path(*member).c_str(), member->target.c_str()) != 0) return false;
            member->backed_up = false;
        }
    }
    if (!sync_target_directories(set) || file_calls.unlink(journal.c_str()) != 0) return false;
    if (set.sync) sync_directory(set.dir);
    abandon_set_replace(set);
    remove_backups(set);  // a backup made as a second link to the old file is still there
    return true;
}

}  // namespace

std::string temporary_path(const SetMember& member) { return member.target + temporary_suffix; }

bool prepare_set_replace(SetReplace& set, const std::string& dir, const std::vector<std::string>& names, bool sync) {
    set.dir = dir;
    set.sync = sync;
    set.members.clear();
    for (const std::string& name : names) {
        SetMember member;
        const Found found = find_target(dir, name, member);
        if (found == Found::other || found == Found::unknown) return false;
        for (const SetMember& other : set.members)
            if (other.canonical == member.canonical) return false;
        set.members.push_back(member);
    }
    return true;
}

bool create_member_temporary(const SetMember& member, OutFile& out) {
    if (!create_out_file(out, temporary_path(member).c_str())) return false;
    if (!member.old_present) return true;
    // The owner first: changing it may clear the set-user-ID and set-group-ID bits that the mode then restores.
    if (file_calls.fchown(out.fd, member.old.st_uid, member.old.st_gid) != 0 && errno != EPERM) out.failed = true;
    if (!out.failed && file_calls.fchmod(out.fd, member.old.st_mode & 07777) != 0) out.failed = true;
    return !out.failed;
}

void abandon_set_replace(const SetReplace& set) {
    for (const SetMember& member : set.members) file_calls.unlink(temporary_path(member).c_str());
}

bool commit_set_replace(SetReplace& set) {
    const std::string journal = join(set.dir, save_journal_name);
    if (!sync_target_directories(set)) {
        abandon_set_replace(set);
        return false;
    }
    bool journal_made = false;
    if (!write_journal(set, journal, journal_made) || (set.sync && !sync_directory(set.dir))) {
        // Nothing is renamed yet. The journal goes before the temporaries it names:
        // should it stay, recovery completes the new set from them.
        if (journal_made && file_calls.unlink(journal.c_str()) != 0) return false;
        abandon_set_replace(set);
        return false;
    }
    for (SetMember& member : set.members) {
        if (member.old_present) {
            // A second link keeps the old file without leaving the name empty for a moment;
            // where links cannot be made, the old file is moved instead.
            const std::string backup = backup_path(member);
            const bool kept = (member.replaced && file_calls.link(member.target.c_str(), backup.c_str()) == 0) ||
                              file_calls.rename(member.target.c_str(), backup.c_str()) == 0;
            if (!kept) {
                put_old_set_back(set, journal);
                return false;
            }
            member.backed_up = true;
        }
        if (member.replaced) {
            if (file_calls.rename(temporary_path(member).c_str(), member.target.c_str()) != 0) {
                put_old_set_back(set, journal);
                return false;
            }
            member.in_place = true;
        }
    }
    if (!sync_target_directories(set) || file_calls.unlink(journal.c_str()) != 0) {
        put_old_set_back(set, journal);
        return false;
    }
    // The new set stands from here on. A backup that cannot be removed now is
    // a leftover that the next recovery clears.
    if (set.sync) sync_directory(set.dir);
    remove_backups(set);
    return true;
}

SaveRecovery recover_set_replace(const std::string& dir, const std::vector<std::string>& names) {
    const std::string journal = join(dir, save_journal_name);
    std::vector<JournalEntry> entries;
    const JournalState state = read_journal(journal, entries);
    if (state == JournalState::unreadable) return SaveRecovery::failed;

    SetReplace set;
    set.dir = dir;
    set.sync = true;
    bool left_over = false;
    if (state == JournalState::complete) {
        // Each entry must still describe its name: one of the set, behind the same link as when it was written.
        for (const JournalEntry& entry : entries) {
            bool known = false;
            for (const std::string& name : names) known = known || name == entry.name;
            SetMember member;
            const Found found = find_target(dir, entry.name, member);
            if (!known || found == Found::other || found == Found::unknown) return SaveRecovery::failed;
            const bool plain = member.target == join(dir, entry.name);
            if (plain ? !entry.link_target.empty() : entry.link_target != member.target) return SaveRecovery::failed;
            member.replaced = entry.replaced;
            set.members.push_back(member);
        }
        for (const SetMember& member : set.members) {
            const std::string temporary = temporary_path(member);
            if (member.replaced) {
                // No temporary: it is in place already.
                if (exists(temporary) && file_calls.rename(temporary.c_str(), member.target.c_str()) != 0)
                    return SaveRecovery::failed;
            } else if (file_calls.unlink(member.target.c_str()) != 0 && errno != ENOENT) {
                return SaveRecovery::failed;
            }
        }
        if (!sync_target_directories(set) || file_calls.unlink(journal.c_str()) != 0) return SaveRecovery::failed;
        sync_directory(dir);
    } else if (state == JournalState::cut_short) {
        file_calls.unlink(journal.c_str());
        left_over = true;
    }

    // What a save leaves beside the targets: nothing the set needs, since
    // without a journal the old files were never touched.
    for (const std::string& name : names) {
        std::vector<std::string> leftovers = {join(dir, name) + temporary_suffix, join(dir, name) + backup_suffix};
        SetMember member;
        const Found found = find_target(dir, name, member);
        if (found == Found::absent || found == Found::regular) {
            leftovers.push_back(temporary_path(member));
            leftovers.push_back(backup_path(member));
        }
        for (const std::string& path : leftovers) {
            if (!exists(path)) continue;
            file_calls.unlink(path.c_str());
            left_over = true;
        }
    }
    if (state == JournalState::complete) return SaveRecovery::finished;
    return left_over ? SaveRecovery::cleaned : SaveRecovery::nothing;
}

bool set_replace_pending(const std::string& dir) {
    std::vector<JournalEntry> entries;
    return read_journal(join(dir, save_journal_name), entries) == JournalState::complete;
}
