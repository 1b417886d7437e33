// Every file the program reads goes through TextFile: a regular file is read
// whole, anything else is refused at once with the system's reason.
#include "TextFile.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using testsupport::InWorkDir;
using testsupport::WorkDir;
namespace fs = std::filesystem;

namespace {

struct FileKind {
    const char* name;
    std::function<void(const WorkDir&, const std::string&)> make; // puts it in the dir under the name
    std::string message; // NAME stands for the file's name
    bool needsPermissions = false; // root reads through file permissions
};

void PrintTo(const FileKind& kind, std::ostream* os)
{
    *os << kind.name;
}

class RefusedFile : public testing::TestWithParam<FileKind> { };

TEST_P(RefusedFile, IsNamedWithTheReasonAndNeverWaitedOn)
{
    const FileKind& kind = GetParam();
    if (kind.needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "root reads through file permissions";
    WorkDir dir;
    const std::string name = dir.file("game.pgn");
    kind.make(dir, name);
    std::string message = kind.message;
    message.replace(message.find("NAME"), 4, name);
    try {
        TextFile::read(name);
        FAIL() << "read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
    EXPECT_THROW(TextFile::readLines(name), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedFile,
    testing::Values(FileKind { "Missing", [](const WorkDir&, const std::string&) {},
                        "cannot open NAME: No such file or directory" },
        FileKind { "Folder", [](const WorkDir&, const std::string& name) { std::filesystem::create_directory(name); },
            "NAME is not a regular file" },
        // A FIFO without a writer would block an ordinary open for ever.
        FileKind { "Fifo", [](const WorkDir&, const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); },
            "NAME is not a regular file" },
        // A device that never ends would be read for ever.
        FileKind { "EndlessDevice",
            [](const WorkDir&, const std::string& name) { std::filesystem::create_symlink("/dev/zero", name); },
            "NAME is not a regular file" },
        FileKind { "DanglingLink",
            [](const WorkDir&, const std::string& name) { std::filesystem::create_symlink("/nowhere/game.pgn", name); },
            "cannot open NAME: a link to /nowhere/game.pgn, which does not exist" },
        FileKind { "Unreadable",
            [](const WorkDir& dir, const std::string& name) {
                dir.write("game.pgn", "1. e2e4\n");
                ::chmod(name.c_str(), 0);
            },
            "cannot open NAME: Permission denied", true }),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextFile, ReadsARegularFileWholeAndCutsItIntoLines)
{
    WorkDir dir;
    std::string big(200000, 'x');
    dir.write("text", "a\r\nb\n\n" + big + "\nlast without a line end");
    EXPECT_EQ(TextFile::read(dir.file("text")), "a\r\nb\n\n" + big + "\nlast without a line end");
    EXPECT_EQ(TextFile::readLines(dir.file("text")),
        (std::vector<std::string> { "a", "b", "", big, "last without a line end" }));
    dir.write("empty", "");
    EXPECT_EQ(TextFile::read(dir.file("empty")), "");
    EXPECT_TRUE(TextFile::readLines(dir.file("empty")).empty());
    dir.write("ends", "one\r\n\n");
    EXPECT_EQ(TextFile::readLines(dir.file("ends")), (std::vector<std::string> { "one", "" }));
}

// A save puts the text where the name leads: through symbolic links to the
// file they name, keeping the mode of the file it replaces, and with the
// umask's mode for a new one.
struct SaveCase {
    const char* name;
    std::function<void()> prepare; // run in the working directory
    std::string fileName; // the name saved to
    std::string written; // the file that must then hold the text
    mode_t umask;
    mode_t mode; // of the written file afterwards
    std::vector<std::string> links; // must still be symbolic links afterwards
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class Save : public testing::TestWithParam<SaveCase> { };

// Every name under the working directory, links not followed.
std::set<std::string> allNames()
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        names.insert(entry.path().lexically_normal().string());
    return names;
}

void oldFile(const std::string& name, mode_t mode)
{
    fs::create_directories(fs::path(name).parent_path().empty() ? "." : fs::path(name).parent_path());
    std::ofstream(name) << "old text\n";
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
}

TEST_P(Save, WritesWhereTheNameLeadsWithTheRightMode)
{
    const SaveCase& c = GetParam();
    InWorkDir cwd;
    c.prepare();
    std::set<std::string> names = allNames();
    names.insert(fs::path(c.written).lexically_normal().string());

    mode_t saved = ::umask(c.umask);
    TextFile::replace(c.fileName, "new text\n");
    ::umask(saved);

    EXPECT_EQ(cwd.workDir().read(c.written), "new text\n");
    struct stat status { };
    ASSERT_EQ(::lstat(c.written.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    for (const std::string& link : c.links)
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_EQ(allNames(), names) << "a temporary file is left, or a file is misplaced";
}

const std::string longName = std::string(251, 'n') + ".pgn"; // 255 characters, the longest name allowed

INSTANTIATE_TEST_SUITE_P(Cases, Save,
    testing::Values(SaveCase { "NewFileUnderUmask077", [] {}, "game.pgn", "game.pgn", 077, 0600, {} },
        SaveCase { "NewFileUnderUmask022", [] {}, "game.pgn", "game.pgn", 022, 0644, {} },
        SaveCase {
            "ReplacedFileKeepsItsMode", [] { oldFile("game.pgn", 0600); }, "game.pgn", "game.pgn", 022, 0600, {} },
        SaveCase {
            "ReadOnlyFileStaysReadOnly", [] { oldFile("game.pgn", 0444); }, "game.pgn", "game.pgn", 022, 0444, {} },
        SaveCase { "LinkToAFileInAnotherFolder",
            [] {
                oldFile("synced/game.pgn", 0640);
                fs::create_symlink("synced/game.pgn", "game.pgn");
            },
            "game.pgn", "synced/game.pgn", 022, 0640, { "game.pgn" } },
        SaveCase { "AbsoluteLink",
            [] {
                oldFile("synced/game.pgn", 0600);
                fs::create_symlink(fs::absolute("synced/game.pgn"), "game.pgn");
            },
            "game.pgn", "synced/game.pgn", 022, 0600, { "game.pgn" } },
        SaveCase { "DanglingLinkCreatesItsTarget",
            [] {
                fs::create_directory("synced");
                fs::create_symlink("synced/new.pgn", "game.pgn");
            },
            "game.pgn", "synced/new.pgn", 027, 0640, { "game.pgn" } },
        SaveCase { "ChainOfLinks",
            [] {
                oldFile("synced/game.pgn", 0600);
                fs::create_symlink("synced/game.pgn", "second.pgn");
                fs::create_symlink("second.pgn", "game.pgn");
            },
            "game.pgn", "synced/game.pgn", 022, 0600, { "game.pgn", "second.pgn" } },
        // A relative target is read from the link's folder, not the working one.
        SaveCase { "RelativeLinkInAFolder",
            [] {
                oldFile("store/game.pgn", 0600);
                fs::create_directory("links");
                fs::create_symlink("../store/game.pgn", "links/game.pgn");
            },
            "links/game.pgn", "store/game.pgn", 022, 0600, { "links/game.pgn" } },
        SaveCase { "LongestName", [] {}, longName, longName, 022, 0644, {} },
        SaveCase { "LongestNameInAFolder", [] { oldFile("games/" + longName, 0600); }, "games/" + longName,
            "games/" + longName, 022, 0600, {} }),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Save, ALinkLoopIsRefusedWithTheReason)
{
    InWorkDir cwd;
    fs::create_symlink("b.pgn", "a.pgn");
    fs::create_symlink("a.pgn", "b.pgn");
    try {
        TextFile::replace("a.pgn", "text");
        FAIL() << "replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot create a.pgn: Too many levels of symbolic links");
    }
    EXPECT_TRUE(fs::is_symlink("a.pgn"));
    EXPECT_EQ(allNames(), (std::set<std::string> { "a.pgn", "b.pgn" }));
}

} // namespace
