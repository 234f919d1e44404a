// The maps folder: where the editor works when the desktop starts it
// (tarvilo --maps-folder), chosen from the user's documents folder or the XDG
// data directory, and prepared on first use as `tarvilo init` prepares a folder.
#pragma once

#include <optional>
#include <string>

// XDG_DOCUMENTS_DIR as the text of user-dirs.dirs sets it ("$HOME/..." or an
// absolute path, in double quotes), with $HOME expanded; nullopt when the file
// does not set it. A later line wins, as when the shell reads the file.
std::optional<std::string> documents_dir_in_user_dirs(const std::string& user_dirs_text, const std::string& home);

// The folder: `documents`/Tarvilo when there is a documents folder (one that is
// not the home directory itself), otherwise `data_home`/tarvilo/maps, where an
// empty or relative `data_home` stands for `home`/.local/share.
std::string choose_maps_folder(const std::optional<std::string>& documents, const std::string& data_home,
                               const std::string& home);

// The folder for this user, from HOME, XDG_CONFIG_HOME's user-dirs.dirs (or
// XDG_DOCUMENTS_DIR) and XDG_DATA_HOME. A documents folder that does not
// exist counts as none.
std::string maps_folder_for_user();

// Creates the folder when needed, copies in from `share_dir` what the editor
// needs when the text table or the font is missing there, and makes it the
// working directory. Throws CommandError when it cannot.
void enter_maps_folder(const std::string& folder, const std::string& share_dir);
