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

// Whether `dir` holds a complete journal, that is a save whose renames may be half done. Reads only.
bool set_replace_pending(const std::string& dir);
