// Start refused by the library, in the real window over stand-ins. The box says "initcom error!!"
// or "newgame error!!" as it always has; a library with comerror has its cause shown beneath, in
// the same box; a library without it gets the box as it was. The refusal leaves no trace: the next
// Start plays.
#include <dlfcn.h>

#include "answerer.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

struct RefusedCase {
    const char* name;
    const char* standIn;  // seven: farend and comerror; six: farend alone; five: neither
    const char* entry;    // the entry point that fails
    const char* cause;    // what the library knows
    const char* text;     // the box's text
    const char* beneath;  // the box's informative text
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kCases[] = {
    {"NewgameWithComerror", "seven", "newgame", "the far end also plays Black", "newgame error!!",
     "the far end also plays Black"},
    {"InitcomWithComerror", "seven", "initcom", "could not open /dev/ttyS0: permission denied", "initcom error!!",
     "could not open /dev/ttyS0: permission denied"},
    {"NewgameWithFarendOnly", "six", "newgame", "the far end refused the game", "newgame error!!", ""},
    {"NewgameWithTheFiveOnly", "five", "newgame", "the far end refused the game", "newgame error!!", ""},
    {"InitcomWithTheFiveOnly", "five", "initcom", "no port COM1", "initcom error!!", ""},
};

class RefusedStart : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedStart, OneBoxWithTheCauseWhereTheLibraryTellsIt) {
    const RefusedCase& c = GetParam();
    Answerer boxes;
    boxes.strict = true;
    Window w(RunDir, QStringLiteral(STANDIN_ROOT "/") + c.standIn);
    ASSERT_FALSE(w->EndRequested());
    ASSERT_TRUE(boxes.seen.empty()) << "a box about a missing optional entry point";
    EXPECT_EQ(w->Link().table.comerror != nullptr, std::string(c.standIn) == "seven");
    using Refuse = void (*)(const char*, const char*);
    const auto refuse = reinterpret_cast<Refuse>(dlsym(w->Link().handle, "standin_refuse"));
    ASSERT_NE(refuse, nullptr);
    refuse(c.entry, c.cause);

    w.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen.empty() && !QApplication::activeModalWidget(); }, 5000))
        << "no box";
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "QXJBOARD");
    EXPECT_EQ(boxes.seen[0].text, c.text);
    EXPECT_EQ(boxes.seen[0].informative, c.beneath);
    EXPECT_EQ(w.game().GameState, Idle);
    EXPECT_FALSE(w->Timer1->isActive());

    // Once only: the next Start plays, without a box.
    w.Start();
    EXPECT_EQ(w.game().GameState, MyTurn);
    EXPECT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(Consistent(*w.form));
}

INSTANTIATE_TEST_SUITE_P(Window, RefusedStart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
