// Tiles drawn for each kind of change on the real window (offscreen), and a game continued: a change should draw the
// tiles of its own points and nothing more once the window has shown it, and only Reset and a
// repaint draw the whole board. Each iteration sets up its position untimed, then times the
// change and the paint events that show it.
//   tiles       tiles drawn per change (the figure that matters)
//   time        the handler and the paint that follow it
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>

#include <deque>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "board_geometry.h"
#include "gotest.h"
#include "random_game.h"
#include "score.h"
#include "sgf.h"

namespace {

using Moves = std::vector<std::pair<int32_t, int32_t>>;

std::deque<std::pair<int32_t, int32_t>> incoming;  // the far end's next moves, one per tick
int32_t Ok(int32_t) { return 1; }
int32_t Sent(int32_t, int32_t) { return 1; }
int32_t Received(int32_t* x, int32_t* y) {
    if (incoming.empty()) return 0;
    std::tie(*x, *y) = incoming.front();
    incoming.pop_front();
    return 1;
}
int32_t Closed() { return 1; }

class Board {
public:
    Board() {
        QDir::setCurrent(QStringLiteral(QXJ_RUN_DIR));
        form_ = std::make_unique<TForm1>(QXJ_RUN_DIR);
        form_->show();
        form_->Link().table = {Ok, Ok, Sent, Received, Closed};
        Settle();
    }
    TForm1& form() { return *form_; }

    // A new game with `moves` already played (alternating from Black), started as Black.
    void Position(const Moves& moves) {
        form_->Reset1Click();
        qxj::GameData& game = form_->Game();
        for (const auto& [x, y] : moves) {
            qxj::PlayMove(game, form_->View(), x, y, game.MovesPlayed % 2 ? qxj::White : qxj::Black);
        }
        form_->Start1Click();
        Settle();
    }
    void Press(int32_t x, int32_t y) {
        const QPointF at(qxj::TileLeft(x) + 8, qxj::TileTop(y) + 8);
        QMouseEvent event(QEvent::MouseButtonPress, at, form_->Surface()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_->Surface(), &event);
    }
    // Runs the paint events the change asked for.
    void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<TForm1> form_;
};

Board& TheBoard() {
    static Board board;
    return board;
}

// `prepare` runs untimed after the position is set up.
void Measure(benchmark::State& state, const Moves& position, const std::function<void(Board&)>& change,
             const std::function<void(Board&)>& prepare = nullptr) {
    Board& board = TheBoard();
    uint64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        board.Position(position);
        if (prepare) {
            prepare(board);
            board.Settle();
        }
        const uint64_t before = board.form().View().TilesDrawn();
        state.ResumeTiming();
        change(board);
        board.Settle();
        tiles += board.form().View().TilesDrawn() - before;
    }
    state.counters["tiles"] = benchmark::Counter(static_cast<double>(tiles), benchmark::Counter::kAvgIterations);
}

const Moves TwoMoves = {{10, 10}, {4, 4}};
// A five-stone white group on the top edge whose last liberty is (6, 2); Black to move.
const Moves FiveInAtari = {{1, 1}, {2, 1}, {7, 1}, {3, 1}, {2, 2}, {4, 1}, {3, 2},
                           {5, 1}, {4, 2}, {6, 1}, {5, 2}, {10, 10}};

void BM_LocalStone(benchmark::State& state) {
    Measure(state, TwoMoves, [](Board& b) { b.Press(16, 16); });
}
void BM_OpponentStone(benchmark::State& state) {
    Measure(state, {{10, 10}}, [](Board& b) {
        incoming = {{16, 16}};
        b.form().Timer1Timer();
    });
}
void BM_CaptureOfFive(benchmark::State& state) {
    Measure(state, FiveInAtari, [](Board& b) { b.Press(6, 2); });
}
void BM_Pass(benchmark::State& state) {
    Measure(state, TwoMoves, [](Board& b) { b.form().PassBtn->click(); });
}
void BM_ReadoutsOnly(benchmark::State& state) {
    Measure(state, TwoMoves, [](Board& b) {
        b.form().SetReadout(qxj::Readout::Moves, "Turn 99");
        b.form().Timer1Timer();  // the running clock
    });
}
void BM_Reset(benchmark::State& state) {
    Measure(state, TwoMoves, [](Board& b) { b.form().Reset1Click(); });
}
void BM_Repaint(benchmark::State& state) {
    Measure(state, TwoMoves, [](Board& b) {
        b.form().hide();  // unmapped and mapped again
        b.form().show();
    });
}

// The count's marks at the end of a game: Black's wall on x = 10 and White's on x = 11, every other
// point territory. Showing the count draws each marked point once; taking White's wall off as dead
// draws its 19 stones and the 152 points of territory that change hands.
Moves Walls() {
    Moves moves;
    for (int32_t y = 1; y <= qxj::BoardSize; ++y) {
        moves.emplace_back(10, y);
        moves.emplace_back(11, y);
    }
    return moves;
}
qxj::Count CountOf(Board& b, const qxj::DeadMarks& dead) {
    return qxj::CountPosition(b.form().Game().Board, b.form().Game().Hama, dead);
}
void BM_CountShown(benchmark::State& state) {
    Measure(state, Walls(), [](Board& b) { b.form().View().ShowCount({}, CountOf(b, {}).owner); },
            [](Board& b) { b.form().View().ClearCount(); });
}
void BM_GroupToggledDead(benchmark::State& state) {
    static qxj::DeadMarks wallDead{};
    Measure(
        state, Walls(),
        [](Board& b) {
            qxj::ToggleDeadGroup(b.form().Game().Board, wallDead, {11, 1});
            b.form().View().ShowCount(wallDead, CountOf(b, wallDead).owner);
        },
        [](Board& b) {
            wallDead = {};
            b.form().View().ShowCount({}, CountOf(b, {}).owner);
        });
}

// Continuing a 300-move game (--resume FILE): the file read and replayed, the window's game set up,
// the whole board drawn with the last-move marker, the read-outs.
std::string ResumeFile() {
    static const std::string path = [] {
        qxj::GameData game;
        qxj::NullObserver none;
        qxj::test::PlayRandomGame(game, none, 11, 300, 0.0);
        std::string file = QDir::temp().filePath(QStringLiteral("qxj-bench-resume-%1.sgf").arg(getpid())).toStdString();
        std::ofstream(file, std::ios::binary) << qxj::SgfText(game, "BName", "WName");
        return file;
    }();
    return path;
}
void BM_Resume300(benchmark::State& state) {
    Measure(state, {}, [](Board& b) { b.form().ResumeGame(ResumeFile()); }, [](Board& b) {
        b.form().Reset1Click();
        ResumeFile();
    });
    std::remove(ResumeFile().c_str());
}

BENCHMARK(BM_LocalStone)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_OpponentStone)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CaptureOfFive)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Pass)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_ReadoutsOnly)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Reset)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Repaint)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CountShown)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_GroupToggledDead)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_Resume300)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PrepareApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
