// The engine's start-up, without a line: its command line split into words, and starts that fail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <filesystem>

#include "engine.h"
#include "forked.h"

namespace {

using qxj::gtp::SplitCommandLine;
using Words = std::vector<std::string>;

// Each row pairs a line with its words, or with nullopt where no command can be made of it: an
// unclosed quote, or no word at all. Quotes alone do make a word, so "a '' b" gives three, the
// middle one empty.
TEST(SplitCommandLine, SplitsAsAShellSplitsWordsAndDoesNothingElse) {
    const struct {
        const char* name;
        std::string line;
        std::optional<Words> words;
    } cases[] = {
        {"plain words", "gnugo --mode gtp", Words{"gnugo", "--mode", "gtp"}},
        {"runs of blanks and tabs", "  gnugo \t --level  5 ", Words{"gnugo", "--level", "5"}},
        {"single quotes keep everything", "a 'b \"c\" \\d'", Words{"a", "b \"c\" \\d"}},
        {"double quotes escape only \" and \\", "a \"b \\\"c\\\" \\d\"", Words{"a", "b \"c\" \\d"}},
        {"a backslash escapes the next character", "a\\ b c\\'d", Words{"a b", "c'd"}},
        {"quotes join a word", "--config='/x y'/z", Words{"--config=/x y/z"}},
        {"an empty quoted word counts", "a '' b", Words{"a", "", "b"}},
        {"shell characters stay plain", "leelaz $HOME `x` * ; | &", Words{"leelaz", "$HOME", "`x`", "*", ";", "|", "&"}},
        {"an unclosed single quote", "gnugo 'x", std::nullopt},
        {"an unclosed double quote", "gnugo \"x", std::nullopt},
        {"an empty line", "", std::nullopt},
        {"blanks only", "  \t ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.name;
}

// The iterator holds a descriptor of its own on the directory while it counts, so the number is
// one higher than without it. Only the difference between two calls means anything, and a call
// needs one descriptor free.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(StartEngine, AProgramThatIsNotThereIsAFailureThatLeavesNothingOpen) {
    const size_t before = OpenDescriptors();
    const auto engine = qxj::gtp::StartEngine({"/nonexistent/engine", "--gtp"});
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error(), "cannot start the engine /nonexistent/engine: No such file or directory");
    // `engine` is still in scope here, so a descriptor kept by the failed result would be counted
    // too.
    EXPECT_EQ(OpenDescriptors(), before);
}

// Out of descriptors after the first pipe: the ones already made are closed again.
TEST(StartEngine, NoPipeLeavesNothingOpen) {
    // The lowered limit and the descriptors taken stay in the child; only the string comes back to
    // be checked.
    const std::string said = qxj::test::InChild([] {
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return std::string("no limit");
        // Every descriptor taken, then three given back: room for one pipe and half another.
        std::vector<int> taken;
        // The loop ends when open returns -1, with the numbers below 64 used up.
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        for (int i = 0; i < 3 && !taken.empty(); ++i) {
            close(taken.back());
            taken.pop_back();
        }
        // The count borrows one of the three free descriptors and returns it before StartEngine
        // runs, so all three are free again for the pipes.
        const size_t before = OpenDescriptors();
        const auto engine = qxj::gtp::StartEngine({"true"});
        const size_t after = OpenDescriptors();
        return std::string(engine.ok() ? "started" : engine.error()) + "; " +
               (after == before ? "nothing left open" : std::to_string(after - before) + " left open");
    });
    EXPECT_EQ(said, "no pipe: Too many open files; nothing left open");
}

}  // namespace
