// Saving a record needs no more rights than writing the file itself would. Run without root's
// powers: as root, each case runs in a child process that has become "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forked.h"
#include "process.h"
#include "safe_file.h"

using namespace qxj;
using namespace qxj::test;
namespace fs = std::filesystem;

namespace {

// Runs the Save command's write unprivileged; returns its answer ("" for success).
std::string WriteUnprivileged(const fs::path& path, const QByteArray& bytes) {
    const auto write = [&]() -> std::string {
        const Status written = ReplaceFile(path, bytes.toStdString());
        return written ? "" : written.error();
    };
    if (geteuid() != 0) return write();
    return InChild([&]() -> std::string {
        if (!BecomeNobody()) _exit(2);
        return write();
    });
}

// Makes `path` belong to the unprivileged user (as root) and sets its mode.
void Own(const fs::path& path, mode_t mode) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

}  // namespace

TEST(RecordFile, NeedsNoMoreRightsThanWritingTheFile) {
    struct Case {
        const char* what;
        bool folderWritable, fileExists, fileWritable;
        const char* failure;  // nullptr: the save succeeds
    };
    const Case cases[] = {
        {"writable file in a locked folder: written in place", false, true, true, nullptr},
        {"new file in a locked folder", false, false, false, "Cannot create the file: Permission denied"},
        {"read-only file in an open folder: not replaced", true, true, false, "not writable"},
        {"new file in an open folder", true, false, false, nullptr},
    };
    const TempDir dir;
    const fs::path root = dir.path;
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const QByteArray record("(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[BName]PW[WName]\r\n;B[dd]\r\n)\r\n");
    const std::string old = "old record";

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root / std::to_string(++n);
        fs::create_directory(folder);
        const fs::path file = folder / "game.sgf";
        if (c.fileExists) {
            std::ofstream(file, std::ios::binary) << old;
            Own(file, c.fileWritable ? 0644 : 0444);
        }
        Own(folder, c.folderWritable ? 0755 : 0555);

        const std::string answer = WriteUnprivileged(file, record);
        if (c.failure) {
            EXPECT_NE(answer.find(c.failure), std::string::npos) << answer;
            EXPECT_EQ(ReadFile(file), c.fileExists ? old : "");
        } else {
            EXPECT_EQ(answer, "");
            EXPECT_EQ(ReadFile(file), record.toStdString());
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.fileExists || !c.failure ? 1 : 0)
            << "nothing else left in the folder";
        chmod(folder.c_str(), 0755);
    }
}

// A save replaces the file a link leads to, keeping the link, and the replaced file keeps its
// permissions; a new file gets what the umask leaves of read and write for all.
TEST(RecordFile, ReplacingKeepsTheLinkAndThePermissions) {
    const TempDir dir;
    const fs::path folder = dir.path;
    const std::string record = "(\r\n;GM[1]SZ[19]TM[60]KM[5.5]\r\nPB[BName]PW[WName]\r\n)\r\n";
    const fs::path kept = folder / "kept.sgf", link = folder / "link.sgf", fresh = folder / "new.sgf";
    std::ofstream(kept, std::ios::binary) << "old record";
    ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
    fs::create_symlink("kept.sgf", link);
    const mode_t mask = umask(022);

    const Status throughLink = ReplaceFile(link, record);
    EXPECT_TRUE(throughLink.ok()) << throughLink.error();
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(test::ReadFile(kept), record);
    struct stat st {};
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const Status made = ReplaceFile(fresh, record);
    EXPECT_TRUE(made.ok()) << made.error();
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    umask(mask);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3) << "no temporary file left";
}
