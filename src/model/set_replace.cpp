// Replacing a set of files as one unit through temporaries, a journal and
// backups, and the recovery that finishes or clears away a save that was cut
// short. Every call that changes a file goes through file_calls.
#include "model/set_replace.h"

#include "model/file_calls.h"
#include "model/file_failure.h"

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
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

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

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
    if (fd < 0) {
        note_file_error(errno);
        return false;
    }
    bool synced = file_calls.fsync(fd) == 0;
    if (file_calls.close(fd) != 0) synced = false;
    if (!synced) note_file_error(errno);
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
    if (!made) {
        note_file_error(errno);
        return false;
    }
    bool written = write_all(fd, journal_text(set));
    if (!written) note_file_error(errno ? errno : ENOSPC);
    if (written && set.sync && file_calls.fsync(fd) != 0) written = false;
    if (file_calls.close(fd) != 0) written = false;
    if (!written) note_file_error(errno);
    return written;
}

// The journal of a committed set whose old files are still to be removed:
// an 'X' entry for each member that had one.
std::string removal_journal_text(const SetReplace& set) {
    std::string text = journal_head;
    for (const SetMember& member : set.members) {
        if (!member.old_present) continue;
        text += 'X';
        text += '\0';
        text += member.name;
        text += '\0';
        if (member.target != join(set.dir, member.name)) text += member.target;
        text += '\0';
    }
    return text + journal_tail;
}

// Replaces the journal of the renames, once they are done, by the one of the
// removals still to come: written beside it and renamed over it, so that the
// name holds one whole journal or the other. Not synced: should it be lost,
// the journal of the renames is there, whose recovery finds them done and
// removes the same backups.
bool write_removal_journal(const SetReplace& set, const std::string& journal) {
    const std::string next = journal + temporary_suffix;
    file_calls.unlink(next.c_str());
    const int fd = file_calls.open(next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = write_all(fd, removal_journal_text(set));
    if (file_calls.close(fd) != 0) written = false;
    if (written && file_calls.rename(next.c_str(), journal.c_str()) == 0) return true;
    file_calls.unlink(next.c_str());
    return false;
}

// The entries a save writes into its journal, and so the only ones that
// recovery acts on: a journal holding anything else is refused whole and
// nothing is touched. A new kind of entry (a save telling what is still to be
// removed after its commit, say) is added here with its code, written by
// journal_text and acted on in recover_set_replace.
enum class JournalStep { replace, remove, leftover };
struct JournalEntryKind {
    char code;
    JournalStep step;
    bool extra_files_too;  // may name an extra file of the set (model/set_replace.h), not only a map file
};
constexpr JournalEntryKind journal_entry_kinds[] = {
    // The member's temporary "T.saving" takes the place of T (or has taken it already).
    {'R', JournalStep::replace, true},
    // The member goes: the new set does not have it. Never the set's first file, never an extra one.
    {'D', JournalStep::remove, false},
    // The new set stands: the member's old file, kept as "T.before-save", is still to be removed
    // (commit_set_replace with a later removal). A journal of these holds no other kind.
    {'X', JournalStep::leftover, false},
};

const JournalEntryKind* entry_kind(const std::string& code) {
    for (const JournalEntryKind& kind : journal_entry_kinds)
        if (code.size() == 1 && code[0] == kind.code) return &kind;
    return nullptr;
}

bool prefix_of(const std::string& text, const std::string& whole) {
    return text.size() <= whole.size() && whole.compare(0, text.size(), text) == 0;
}

// The journal's text within its bound, never through a link, never waiting on a FIFO.
JournalState read_journal_text(const std::string& path, std::string& text, std::string& problem) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return JournalState::absent;
        problem = std::strerror(errno);
        return JournalState::refused;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return JournalState::refused;
    }
    if (static_cast<std::size_t>(status.st_size) > journal_max) {
        problem = "it is larger than any save's journal (" + std::to_string(journal_max / 1024) + " KB)";
        return JournalState::refused;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat opened;
    if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        problem = fd < 0 ? std::strerror(errno) : "it is not a regular file";
        if (fd >= 0) ::close(fd);
        return JournalState::refused;
    }
    text.assign(journal_max + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(size);
    if (size > journal_max) {
        problem = "it is larger than any save's journal";
        return JournalState::refused;
    }
    return JournalState::pending;
}

}  // namespace

bool extra_file_name(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return false;
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* suffix : extra_file_suffixes) {
        const std::string end = suffix;
        if (lower.size() > end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

namespace {

// Removes the temporaries and backups beside extra files of a set in `dir`
// (regular files only); true when there were any.
bool remove_extra_leftovers(const std::string& dir) {
    DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!listing) return false;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        for (const std::string& suffix : {std::string(temporary_suffix), std::string(backup_suffix)}) {
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            if (!extra_file_name(name.substr(0, name.size() - suffix.size()))) continue;
            struct stat status;
            const std::string path = join(dir, name);
            if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) found.push_back(path);
        }
    }
    ::closedir(listing);
    for (const std::string& path : found) file_calls.unlink(path.c_str());
    return !found.empty();
}

}  // namespace

const char* const extra_file_suffixes[6] = {".png", ".bmp", ".pcx", ".jpg", ".jpeg", ".terrain"};

JournalVerdict judge_save_journal(const std::string& dir, const std::vector<std::string>& names) {
    JournalVerdict verdict;
    std::string text;
    verdict.state = read_journal_text(join(dir, save_journal_name), text, verdict.problem);
    if (verdict.state != JournalState::pending) return verdict;
    const auto refuse = [&verdict](const std::string& why) {
        verdict.state = JournalState::refused;
        verdict.problem = why;
        verdict.entries.clear();
        return verdict;
    };
    const std::string head = journal_head, tail = journal_tail;
    const bool ends =
        text.size() >= head.size() + tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    if (!ends) {
        // Cut short while it was written, before any rename: the program's own, when it starts as a journal does.
        if (prefix_of(text, head) || text.compare(0, head.size(), head) == 0) {
            verdict.state = JournalState::cut_short;
            return verdict;
        }
        return refuse("it is not a save journal");
    }
    if (text.compare(0, head.size(), head) != 0) return refuse("it is not a save journal");
    // The fields between the head and the tail, three to an entry.
    std::vector<std::string> fields;
    std::size_t at = head.size();
    const std::size_t end = text.size() - tail.size();
    while (at < end) {
        const std::size_t nul = text.find('\0', at);
        if (nul == std::string::npos || nul >= end) return refuse("it is not a save journal");
        fields.push_back(text.substr(at, nul - at));
        at = nul + 1;
    }
    if (fields.size() % 3 != 0) return refuse("it is not a save journal");
    for (std::size_t i = 0; i < fields.size(); i += 3) {
        const JournalEntryKind* kind = entry_kind(fields[i]);
        const std::string& name = fields[i + 1];
        if (!kind) return refuse("it holds an entry that no save writes");
        // With no names given (set_replace_pending), an old file still to remove needs none:
        // nothing is renamed, and recovery judges its names again.
        const bool member = std::find(names.begin(), names.end(), name) != names.end() ||
                            (names.empty() && kind->step == JournalStep::leftover && !extra_file_name(name) &&
                             name.find('/') == std::string::npos);
        const bool extra = !member && kind->extra_files_too && extra_file_name(name) && fields[i + 2].empty();
        if (!member && !extra) return refuse("it names " + in_quotes(name) + ", which is not a file of the map set");
        if (kind->step == JournalStep::remove && !names.empty() && name == names[0])
            return refuse("it removes " + names[0] + ", which no save does");
        for (const JournalEntry& earlier : verdict.entries)
            if (earlier.name == name) return refuse("it names " + in_quotes(name) + " twice");
        // Each entry must still describe its name: behind the same link as when it was written.
        SetMember found;
        const Found what = find_target(dir, name, found);
        if (what == Found::other || what == Found::unknown) return refuse(in_quotes(name) + " is not a regular file");
        const bool plain = found.target == join(dir, name);
        if (plain ? !fields[i + 2].empty() : fields[i + 2] != found.target)
            return refuse(in_quotes(name) + " is not the link it was when the save began");
        if (kind->step == JournalStep::replace && !exists(temporary_path(found)) && what == Found::absent)
            return refuse("neither " + in_quotes(name) + " nor its temporary is there");
        verdict.entries.push_back(
            {kind->step == JournalStep::replace, name, fields[i + 2], kind->step == JournalStep::leftover});
    }
    std::size_t leftovers = 0;
    for (const JournalEntry& entry : verdict.entries) leftovers += entry.leftover;
    if (leftovers != 0 && leftovers != verdict.entries.size())
        return refuse("it mixes renames with old files still to remove, which no save does");
    return verdict;
}

namespace {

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
        if (found == Found::other || found == Found::unknown) {
            note_file_problem(name + " is not a regular file");
            return false;
        }
        for (const SetMember& other : set.members)
            if (other.canonical == member.canonical) {
                note_file_problem(name + " and " + other.name + " are the same file");
                return false;
            }
        set.members.push_back(member);
    }
    return true;
}

bool create_member_temporary(const SetMember& member, OutFile& out) {
    if (!create_out_file(out, temporary_path(member).c_str())) return false;
    if (!member.old_present) return true;
    // The owner first: changing it may clear the set-user-ID and set-group-ID bits that the mode then restores.
    if (file_calls.fchown(out.fd, member.old.st_uid, member.old.st_gid) != 0 && errno != EPERM) {
        note_file_error(errno);
        out.failed = true;
    }
    if (!out.failed && file_calls.fchmod(out.fd, member.old.st_mode & 07777) != 0) {
        note_file_error(errno);
        out.failed = true;
    }
    return !out.failed;
}

void abandon_set_replace(const SetReplace& set) {
    for (const SetMember& member : set.members) file_calls.unlink(temporary_path(member).c_str());
}

bool commit_set_replace(SetReplace& set, PendingRemoval* later) {
    const std::string journal = join(set.dir, save_journal_name);
    if (!sync_target_directories(set)) {
        note_file_error(errno);
        abandon_set_replace(set);
        return false;
    }
    bool journal_made = false;
    if (!write_journal(set, journal, journal_made) || (set.sync && !sync_directory(set.dir))) {
        note_file_error(errno);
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
                note_file_error(errno);
                put_old_set_back(set, journal);
                return false;
            }
            member.backed_up = true;
        }
        if (member.replaced) {
            if (file_calls.rename(temporary_path(member).c_str(), member.target.c_str()) != 0) {
                note_file_error(errno);
                put_old_set_back(set, journal);
                return false;
            }
            member.in_place = true;
        }
    }
    if (!sync_target_directories(set)) {
        note_file_error(errno);
        put_old_set_back(set, journal);
        return false;
    }
    // The new set stands from here on. A backup that cannot be removed now is
    // a leftover that the next recovery clears.
    bool old_files = false;
    for (const SetMember& member : set.members) old_files = old_files || member.old_present;
    if (later && old_files && write_removal_journal(set, journal)) {
        if (set.sync) sync_directory(set.dir);
        later->files.clear();
        for (const SetMember& member : set.members)
            if (member.old_present) later->files.push_back(backup_path(member));
        later->journal = journal;
        return true;
    }
    if (file_calls.unlink(journal.c_str()) != 0) {
        note_file_error(errno);
        put_old_set_back(set, journal);
        return false;
    }
    if (set.sync) sync_directory(set.dir);
    remove_backups(set);
    return true;
}

void carry_out_removal(PendingRemoval& removal) {
    if (removal.journal.empty()) return;
    for (const std::string& file : removal.files) file_calls.unlink(file.c_str());
    file_calls.unlink(removal.journal.c_str());
    removal = PendingRemoval{};
}

void BackgroundRemoval::start(PendingRemoval removal) {
    wait();
    if (removal.journal.empty()) return;
    try {
        worker_ = std::thread([removal]() mutable { carry_out_removal(removal); });
    } catch (const std::system_error&) {
        carry_out_removal(removal);  // no thread to be had: removed here and now
    }
}

void BackgroundRemoval::wait() {
    if (worker_.joinable()) worker_.join();
}

SaveRecovery recover_set_replace(const std::string& dir, const std::vector<std::string>& names) {
    const std::string journal = join(dir, save_journal_name);
    const JournalVerdict verdict = judge_save_journal(dir, names);
    if (verdict.state == JournalState::refused) {
        note_file_problem(std::string(save_journal_name) + " is no save's journal: move it away");
        return SaveRecovery::failed;
    }

    SetReplace set;
    set.dir = dir;
    set.sync = true;
    bool left_over = false;
    const bool removals =
        verdict.state == JournalState::pending && !verdict.entries.empty() && verdict.entries.front().leftover;
    if (removals) {
        // A committed set whose old files are still to go: they go, then the journal.
        for (const JournalEntry& entry : verdict.entries) {
            SetMember member;
            find_target(dir, entry.name, member);
            if (file_calls.unlink(backup_path(member).c_str()) != 0 && errno != ENOENT) {
                note_file_error(errno);
                return SaveRecovery::failed;
            }
        }
        if (file_calls.unlink(journal.c_str()) != 0) {
            note_file_error(errno);
            return SaveRecovery::failed;
        }
        left_over = true;
    } else if (verdict.state == JournalState::pending) {
        for (const JournalEntry& entry : verdict.entries) {
            SetMember member;
            find_target(dir, entry.name, member);
            member.replaced = entry.replaced;
            set.members.push_back(member);
        }
        for (const SetMember& member : set.members) {
            const std::string temporary = temporary_path(member);
            if (member.replaced) {
                // No temporary: it is in place already.
                if (exists(temporary) && file_calls.rename(temporary.c_str(), member.target.c_str()) != 0) {
                    note_file_error(errno);
                    return SaveRecovery::failed;
                }
            } else if (file_calls.unlink(member.target.c_str()) != 0 && errno != ENOENT) {
                note_file_error(errno);
                return SaveRecovery::failed;
            }
        }
        if (!sync_target_directories(set) || file_calls.unlink(journal.c_str()) != 0) {
            note_file_error(errno);
            return SaveRecovery::failed;
        }
        sync_directory(dir);
        // The backups of the extra files the journal named go as well.
        for (const SetMember& member : set.members)
            if (std::find(names.begin(), names.end(), member.name) == names.end())
                file_calls.unlink(backup_path(member).c_str());
    } else if (verdict.state == JournalState::cut_short) {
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
            struct stat status;
            // Only files: a folder or anything else under such a name is not the program's.
            if (::lstat(path.c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))) continue;
            file_calls.unlink(path.c_str());
            left_over = true;
        }
    }
    // And what it left beside the extra files of the set, which only a journal names.
    if (remove_extra_leftovers(dir)) left_over = true;
    // A journal of the removals being written when the save stopped is a leftover too.
    const std::string next_journal = journal + temporary_suffix;
    if (exists(next_journal)) {
        file_calls.unlink(next_journal.c_str());
        left_over = true;
    }
    if (removals) return SaveRecovery::cleaned;
    if (verdict.state == JournalState::pending) return SaveRecovery::finished;
    return left_over ? SaveRecovery::cleaned : SaveRecovery::nothing;
}

bool set_replace_pending(const std::string& dir) {
    const JournalVerdict verdict = judge_save_journal(dir, {});
    if (verdict.state == JournalState::pending && !verdict.entries.empty() && verdict.entries.front().leftover)
        return false;  // the new set stands; only its old files are still to go
    return verdict.state == JournalState::pending || verdict.state == JournalState::refused;
}
