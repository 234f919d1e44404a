// Replacing a set of files as one unit. Each new file is written to a
// temporary beside its target and synced; then a journal that lists the set's
// renames is written and synced; then each old file is kept under a backup
// name and the new one is renamed into place; then the journal goes, then the
// backups. Recovery after a kill finishes the renames when the journal is
// there and otherwise removes what the save left, so the set is all old or
// all new. Only regular files are replaced, and links are written through.
#pragma once

#include "model/map_format.h"

#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

// Beside a target "T": "T.saving" holds the new content until it is renamed
// to T, and "T.before-save" keeps the old file until the set is replaced.
extern const char* const temporary_suffix;
extern const char* const backup_suffix;
// In the set's directory: the list of renames while they are made.
extern const char* const save_journal_name;

// One name of the set and the file behind it.
struct SetMember {
    std::string name;          // in the set's directory
    std::string target;        // the name joined to the directory, or the absolute final target of a link
    std::string canonical;     // the target as an absolute path without links, to tell targets apart
    bool old_present = false;  // the target exists as a regular file
    struct stat old {};        // its owner and mode, kept by the new file
    bool replaced = false;     // the new set has this file; otherwise it goes
    // How far the save got, for putting the old files back.
    bool backed_up = false;
    bool in_place = false;
};

struct SetReplace {
    std::string dir;
    std::vector<SetMember> members;
    bool sync = true;  // fsync the files and their directories
};

// Finds what lies behind each name. False, with nothing written, when one of
// them exists and is not a regular file or a link to one (a directory, a FIFO,
// a device, a link loop), or when two names lead to the same file. A link
// whose target does not exist yet is written through and creates it.
bool prepare_set_replace(SetReplace& set, const std::string& dir, const std::vector<std::string>& names, bool sync);

// Creates the temporary of a member, with the owner (where the process may
// set it) and the permission bits of the file it replaces.
bool create_member_temporary(const SetMember& member, OutFile& out);
std::string temporary_path(const SetMember& member);

// With the temporaries of the replaced members written, synced and closed:
// puts the new set in place. False when something failed; the old files are
// then back in place, byte for byte, and the temporaries and the journal are
// gone. Should even putting them back fail, the journal stays and the next
// recovery completes the new set.
// With `later` given, the old files kept under their backup names are not
// removed here: the journal is replaced by one that lists them as still to
// remove, and `later` tells what carry_out_removal removes (the backups, then
// that journal), so that the caller can remove them off the user's path.
// Until then they keep their room on the disk: whoever saves next into the
// same directory carries out the removal first.
struct PendingRemoval {
    std::vector<std::string> files;
    std::string journal;  // empty: nothing to remove
};
bool commit_set_replace(SetReplace& set, PendingRemoval* later = nullptr);
void carry_out_removal(PendingRemoval& removal);

// A removal carried out on a thread of its own. start waits for the one
// before; wait, and dropping it, wait for the one under way.
class BackgroundRemoval {
public:
    BackgroundRemoval() = default;
    BackgroundRemoval(const BackgroundRemoval&) = delete;
    BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;
    ~BackgroundRemoval() { wait(); }
    void start(PendingRemoval removal);
    void wait();

private:
    std::thread worker_;
};

// Removes the temporaries of a save that stopped before its commit.
void abandon_set_replace(const SetReplace& set);

// What recover_set_replace found and did.
enum class SaveRecovery {
    nothing,   // no journal, nothing left by a save
    finished,  // a journal was there: its renames are done, the new set is in place
    cleaned,   // no journal, or one of old files still to remove: the leftovers of a save are removed
    failed,    // something could not be done or the journal does not fit the set; the journal stays
};

// Finishes or clears away an interrupted save of the set `names` in `dir`.
SaveRecovery recover_set_replace(const std::string& dir, const std::vector<std::string>& names);

// Whether `dir` holds a journal that is not cut short (one to finish, or one
// that is refused): the set may be half replaced, and is not to be read. Reads only.
bool set_replace_pending(const std::string& dir);

// What a journal in a set's directory is.
enum class JournalState {
    absent,     // none
    cut_short,  // a save stopped while writing it, before any rename: it counts as none
    pending,    // a save's own, to be finished: every entry is one a save writes
    refused,    // anything else: nothing it names is touched, and the set is neither read nor saved
};
struct JournalEntry {
    bool replaced;            // the temporary takes the name's place; otherwise the name goes
    std::string name;         // in the set's directory
    std::string link_target;  // the final target of the name's link, or empty for a plain file
    bool leftover = false;    // 'X': the new set stands; the name's old file, kept as its backup, is still to go
};
struct JournalVerdict {
    JournalState state = JournalState::absent;
    std::string problem;  // for a refused journal: why, in words ("it removes map1.txt, which no save does")
    std::vector<JournalEntry> entries;
};
// The one judge of a journal, for every command and the editor: an entry is
// acted on only when it is one a save writes, for a name of `names` (the
// first of which no save removes) or an extra file of the set. Reads only,
// within a bound, never through a link.
JournalVerdict judge_save_journal(const std::string& dir, const std::vector<std::string>& names);

// The endings an extra file of a set may have: a file a command writes together
// with the map files in one replacement (the tile-set image an import makes,
// say), named as a plain, not hidden file of the set's directory.
extern const char* const extra_file_suffixes[6];
// Whether `name` may be an extra file of a set: a plain name in the set's
// directory, not hidden, with one of extra_file_suffixes (in any case).
bool extra_file_name(const std::string& name);
