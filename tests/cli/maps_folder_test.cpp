// The maps folder of tarvilo --maps-folder: the documents folder read from
// user-dirs.dirs (checked against the desktop's own xdg-user-dir), the choice
// between it and the data directory, and its preparation as init prepares a folder.
#include "cli/maps_folder.h"
#include "cli/cli_common.h"
#include "cli_support.h"
#include "model/file_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <unistd.h>

using namespace cli_test;

namespace {

// One user-dirs.dirs content and the documents folder it should yield for the home folder /home/u.
struct UserDirsCase {
    const char* what;
    const char* text;
    // Holds std::nullopt when the text gives no usable documents folder, which is a different
    // answer from the home folder itself.
    std::optional<std::string> documents;
};

}  // namespace

TEST(MapsFolder, DocumentsFolderAsUserDirsSetsIt) {
    // The texts are C++ literals, so in "comment and spaces" the parser sees backslash-escaped
    // quotes inside the value and must return plain ones. "home itself" keeps its trailing slash:
    // $HOME/ becomes /home/u/, the form that the choice between folders is tested with below.
    const UserDirsCase cases[] = {
        {"under home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         "/home/u/Dokumente"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/u/"},
        {"comment and spaces", "# XDG_DOCUMENTS_DIR=\"$HOME/no\"\n  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n",
         "/home/u/My \"Docs\""},
        {"the later line wins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b"},
        {"not set", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
        {"relative, which the format does not allow", "XDG_DOCUMENTS_DIR=\"docs\"\n", std::nullopt},
        {"$HOMEWORK is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", std::nullopt},
        {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/x\n", std::nullopt},
    };
    for (const UserDirsCase& c : cases) EXPECT_EQ(documents_dir_in_user_dirs(c.text, "/home/u"), c.documents) << c.what;
}

// A documents folder counts only if it is not home itself: /home/u/ falls through to the data
// directory. That directory in turn must be absolute, so both an empty value and "data" end at
// /home/u/.local/share. Slashes at the end of either input must not double up in the result.
TEST(MapsFolder, ChoosesDocumentsThenDataHome) {
    struct Case {
        const char* what;
        std::optional<std::string> documents;
        std::string data_home;
        std::string folder;
    } cases[] = {
        {"documents folder", "/home/u/Documents", "/home/u/data", "/home/u/Documents/Tarvilo"},
        {"documents folder with a slash", "/home/u/Documents/", "", "/home/u/Documents/Tarvilo"},
        {"no documents folder", std::nullopt, "/home/u/data", "/home/u/data/tarvilo/maps"},
        {"documents is home itself", "/home/u/", "/home/u/data/", "/home/u/data/tarvilo/maps"},
        {"XDG_DATA_HOME unset", std::nullopt, "", "/home/u/.local/share/tarvilo/maps"},
        {"XDG_DATA_HOME relative, so ignored", std::nullopt, "data", "/home/u/.local/share/tarvilo/maps"},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_maps_folder(c.documents, c.data_home, "/home/u"), c.folder) << c.what;
}

// The program's reading of user-dirs.dirs against the desktop's own tool, on one file of many forms.
TEST(MapsFolder, ReadsUserDirsAsXdgUserDirDoes) {
    ASSERT_TRUE(have_program("xdg-user-dir"))
        << "xdg-user-dir (xdg-user-dirs) is not installed (scripts/common.sh installs it)";
    // The temporary folder stands in for the config directory; home is only a path below it and is
    // not created.
    TempDir dir;
    const std::string home = (dir / "home").string();
    for (const char* text :
         {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n",
          "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n", "XDG_MUSIC_DIR=\"$HOME/Music\"\n"}) {
        // The unnamed stream closes at the end of the statement, so the whole text is on disk
        // before the tool starts.
        std::ofstream(dir / "user-dirs.dirs") << text;
        // An inherited XDG_DOCUMENTS_DIR would show through when the file does not set one, as in
        // the Music case, so it is removed from the environment.
        Result tool = run_shell(dir.path(), "env -u XDG_DOCUMENTS_DIR HOME='" + home + "' XDG_CONFIG_HOME='" +
                                                dir.path().string() + "' xdg-user-dir DOCUMENTS");
        ASSERT_EQ(tool.status, 0) << tool.err;
        std::string expected = tool.out.substr(0, tool.out.find('\n'));
        // For an unset folder the tool prints home while the parser returns std::nullopt;
        // value_or(home) brings the two answers together.
        EXPECT_EQ(documents_dir_in_user_dirs(text, home).value_or(home), expected) << text;
    }
}

// The folder made on first use and prepared as init prepares one; a folder
// that already holds the text table and the font is entered as it is.
TEST(MapsFolder, EnteringPreparesTheFolderOnce) {
    TempDir dir;
    // Entering a maps folder changes the working directory of the whole test process, so the old
    // one is kept and restored at the end, before the temporary folder goes.
    const fs::path start = fs::current_path();
    // Neither Documents nor Tarvilo exists yet, so the first entry has to create both levels.
    const fs::path folder = dir / "Documents/Tarvilo";
    enter_maps_folder(folder.string(), TARVILO_SHARE_STAGE);
    EXPECT_EQ(fs::current_path(), folder);
    for (const char* name : {"txt88.txt", "arialbd.ttf", "tiles20.png", "tiles32.bmp", "tiles60.pcx"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;

    // The tile sheet is not one of the two files that mark a folder as prepared, so removing it
    // must not bring it back.
    fs::remove(folder / "tiles20.png");
    std::ofstream(folder / "txt88.txt") << "mine\n";
    enter_maps_folder(folder.string(), TARVILO_SHARE_STAGE);
    EXPECT_FALSE(fs::exists(folder / "tiles20.png")) << "a prepared folder is left as the user keeps it";
    std::string text;
    ASSERT_TRUE(read_whole_file((folder / "txt88.txt").string(), text));
    EXPECT_EQ(text, "mine\n");

    // With the font gone the folder counts as unprepared: the font and the missing tile sheet
    // return, but the edited text table stays.
    fs::remove(folder / "arialbd.ttf");
    enter_maps_folder(folder.string(), TARVILO_SHARE_STAGE);
    EXPECT_TRUE(fs::is_regular_file(folder / "arialbd.ttf")) << "a folder without the font is prepared again";
    EXPECT_TRUE(fs::exists(folder / "tiles20.png"));
    ASSERT_TRUE(read_whole_file((folder / "txt88.txt").string(), text));
    EXPECT_EQ(text, "mine\n") << "files already there are kept";

    // A regular file stands where the parent folder should be, so the folder cannot be created.
    std::ofstream(dir / "file") << "x";
    EXPECT_THROW(enter_maps_folder((dir / "file/Tarvilo").string(), TARVILO_SHARE_STAGE), CommandError);
    fs::current_path(start);
}

// A preparation cut short by a failing write leaves no half-written file under
// its name, and the next start prepares the folder again.
TEST(MapsFolder, APreparationThatFailsIsDoneAgainAtTheNextStart) {
    TempDir dir;
    const fs::path start = fs::current_path();
    const fs::path folder = dir / "maps";
    // Makes each write through the file_calls table fail as on a full disk.
    file_calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_THROW(enter_maps_folder(folder.string(), TARVILO_SHARE_STAGE), CommandError);
    // The table is shared by the process, so the real calls must be back before the second entry
    // and before other tests run.
    file_calls = real_file_calls;
    // is_empty throws for a missing path, so this also requires that the folder itself was
    // created.
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing half written is left";

    enter_maps_folder(folder.string(), TARVILO_SHARE_STAGE);
    for (const char* name : {"txt88.txt", "arialbd.ttf", "tiles20.png", "tiles32.bmp", "tiles60.pcx"})
        EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
    fs::current_path(start);
}
