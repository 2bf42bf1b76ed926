// The loader against real shared objects on disk: the real qxjcom.dll, stand-ins that lack one
// entry point, and directories that hold no library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loader.h"
#include "process.h"

namespace fs = std::filesystem;
using qxj::test::TempDir;

namespace {

// Returns what the loader reported, in the order it reported it, so an empty result means a silent
// load. The caller's link is overwritten with the new one.
std::vector<std::string> Load(const std::string& dir, qxj::LoadedLink& link) {
    std::vector<std::string> messages;
    link = qxj::LoadLink(dir, [&](const std::string& m) { messages.push_back(m); });
    return messages;
}

// A library that can't be opened yields six messages, not one: the open failure first, then each
// of the five names. Texts are compared exactly, spelling included.
const std::vector<std::string> AllSix = {"DLL can not open", "initcom notfoud",  "newgame notfoud",
                                         "sendxy notfoud",   "receivexy notfoud", "closecom notfoud"};

TEST(LoaderTest, RealLibraryResolvesAllFiveWithoutAMessage) {
    qxj::LoadedLink link;
    EXPECT_TRUE(Load(QXJ_RUN_DIR, link).empty());
    EXPECT_TRUE(link.Complete());
    // Harmless with nothing open.
    EXPECT_NE(link.table.closecom, nullptr);
    link.table.closecom();
    int32_t x = -1, y = -1;
    // No port has been opened here, and polling still answers with a plain "no move" code.
    EXPECT_EQ(link.table.receivexy(&x, &y), QXJCOM_NO_MOVE);
    qxj::UnloadLink(link);
    EXPECT_EQ(link.handle, nullptr);
    EXPECT_EQ(link.table.initcom, nullptr);
    qxj::UnloadLink(link);  // twice is harmless
}

struct MissingCase {
    // Tested by its first character, so it must be an empty string and never null.
    const char* stubDir;  // empty: the whole library is absent
    std::vector<std::string> messages;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << (*c.stubDir ? c.stubDir : "no_library"); }

class MissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingTest, ReportsEachFailedStepInOrder) {
    const MissingCase& c = GetParam();
    TempDir empty;
    const std::string dir = *c.stubDir ? std::string(STUB_ROOT) + "/" + c.stubDir : empty.path;
    qxj::LoadedLink link;
    EXPECT_EQ(Load(dir, link), c.messages);
    // One missing entry point is enough to make the link incomplete.
    EXPECT_FALSE(link.Complete());
    // None of these offers the optional ones, and their absence says nothing.
#define QXJ_EXPECT_NULL(name, parameters) EXPECT_EQ(link.table.name, nullptr) << #name;
    // The list applies the macro once per optional entry point, so a name added to the list is
    // checked here too.
    QXJCOM_OPTIONAL_ENTRY_POINTS(QXJ_EXPECT_NULL)
#undef QXJ_EXPECT_NULL
    if (link.handle) {
        // The entry points that are there are the library's own.
        int32_t x = 0, y = 0;
        const auto& t = link.table;
        if (t.initcom) {
            EXPECT_EQ(t.initcom(2), 102);
        }
        if (t.newgame) {
            EXPECT_EQ(t.newgame(1), 201);
        }
        if (t.sendxy) {
            // 300 + 1 * 19 + 2 = 321; swapped arguments would give 300 + 2 * 19 + 1 = 339, so this
            // also checks their order.
            EXPECT_EQ(t.sendxy(1, 2), 321);
        }
        if (t.receivexy) {
            EXPECT_EQ(t.receivexy(&x, &y), 400);
        }
        if (t.closecom) {
            EXPECT_EQ(t.closecom(), 500);
        }
    }
    // Comes after the calls because unloading clears the table that t refers to.
    qxj::UnloadLink(link);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, MissingTest,
    ::testing::Values(MissingCase{"", AllSix}, MissingCase{"without_initcom", {"initcom notfoud"}},
                      MissingCase{"without_newgame", {"newgame notfoud"}},
                      MissingCase{"without_sendxy", {"sendxy notfoud"}},
                      MissingCase{"without_receivexy", {"receivexy notfoud"}},
                      MissingCase{"without_closecom", {"closecom notfoud"}}),
    [](const ::testing::TestParamInfo<MissingCase>& info) {
        // GoogleTest needs a non-empty name for each case, so the empty directory gets one of its
        // own.
        return std::string(*info.param.stubDir ? info.param.stubDir : "no_library");
    });

// The optional entry points are taken when offered, beside the five, without a word; each alone.
TEST(LoaderTest, FindsTheOptionalOnesSilently) {
    {
        qxj::LoadedLink link;
        EXPECT_TRUE(Load(std::string(STUB_ROOT) + "/with_farend", link).empty());
        EXPECT_TRUE(link.Complete());
        // An assertion, not an expectation, so that a null pointer ends the test before the call
        // below.
        ASSERT_NE(link.table.farend, nullptr);
        EXPECT_EQ(link.table.farend(nullptr, 0, nullptr, 0), 600);
        EXPECT_EQ(link.table.comerror, nullptr);
        qxj::UnloadLink(link);
        EXPECT_EQ(link.table.farend, nullptr);
    }
    {
        qxj::LoadedLink link;
        EXPECT_TRUE(Load(std::string(STUB_ROOT) + "/with_comerror", link).empty());
        EXPECT_TRUE(link.Complete());
        ASSERT_NE(link.table.comerror, nullptr);
        EXPECT_EQ(link.table.comerror(nullptr, 0), 700);
        EXPECT_EQ(link.table.farend, nullptr);
        qxj::UnloadLink(link);
        EXPECT_EQ(link.table.comerror, nullptr);
    }
    // The real library offers them all; its cause is cut to the caller's buffer.
    qxj::LoadedLink link;
    EXPECT_TRUE(Load(QXJ_RUN_DIR, link).empty());
#define QXJ_EXPECT_FOUND(name, parameters) EXPECT_NE(link.table.name, nullptr) << #name;
    QXJCOM_OPTIONAL_ENTRY_POINTS(QXJ_EXPECT_FOUND)
#undef QXJ_EXPECT_FOUND
    ASSERT_NE(link.table.comerror, nullptr);
    // The failed open gives comerror a cause to report, so the checks below depend on it.
    ASSERT_EQ(link.table.initcom(3), QXJCOM_FAILED);
    // Seven characters and the terminator: "no port" fills the buffer exactly, and the filler
    // shows whether anything was written.
    char text[8] = "xxxxxxx";
    EXPECT_EQ(link.table.comerror(text, sizeof text), QXJCOM_CAUSE);
    EXPECT_STREQ(text, "no port");
    // A null buffer or a size of zero still returns the code, and the text stays as it was.
    EXPECT_EQ(link.table.comerror(nullptr, 8), QXJCOM_CAUSE);
    EXPECT_EQ(link.table.comerror(text, 0), QXJCOM_CAUSE);
    EXPECT_STREQ(text, "no port");
    qxj::UnloadLink(link);
}

// A library in the current directory is never taken, whatever directory the caller names.
TEST(LoaderTest, IgnoresTheCurrentDirectory) {
    TempDir cwd, empty;
    fs::copy_file(std::string(QXJ_RUN_DIR) + "/qxjcom.dll", cwd.path + "/qxjcom.dll");
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process, so it is put back at the end; the loop
    // uses expectations, which let a failure still reach that line.
    fs::current_path(cwd.path);
    // The first three could resolve to the current directory, where a real library lies; the last
    // is a directory without one, which must not lead to a fallback.
    for (const std::string& dir : {std::string(), std::string("."), std::string("./"), empty.path}) {
        qxj::LoadedLink link;
        EXPECT_EQ(Load(dir, link), AllSix) << "dir '" << dir << "'";
        qxj::UnloadLink(link);
    }
    fs::current_path(before);
}

TEST(LoaderTest, ProgramDirectoryHoldsThisTest) {
    const std::string dir = qxj::ProgramDirectory();
    // With an empty path the next check would look relative to the current directory.
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::exists(fs::path(dir) / "link_tests"));
    // Both sides are made canonical so that symbolic links or a trailing slash don't make equal
    // directories differ.
    EXPECT_EQ(fs::canonical(dir), fs::canonical(TEST_BINARY_DIR));
}

}  // namespace
