// Every file the program reads goes through TextFile: a regular file is read
// whole, anything else is refused at once with the system's reason.
#include "TextFile.h"
#include "MorvainProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

using testsupport::WorkDir;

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

} // namespace
