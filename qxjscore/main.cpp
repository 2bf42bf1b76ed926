// qxjscore: counts finished games from their records, and estimates unfinished ones, one block of
// lines per file, for people and scripts alike. Bad files are reported on standard error and the
// others still counted.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "coords.h"
#include "estimate.h"
#include "score.h"
#include "sgf_reader.h"
#include "sgf_tree.h"

namespace {

constexpr const char* Usage =
    "usage: qxjscore [--area] FILE...\n"
    "Counts each game record (SGF, 19x19) from its final position: the dead stones, each side's\n"
    "territory and prisoners, the komi, and the result. --area counts stones and territory instead.\n"
    "A game that did not end by two passes gets an estimate, marked \"state: unfinished\".\n";

// Ten significant digits without trailing zeros, so a komi of 6.5 prints as "6.5" and a total of
// 7.0 as "7".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The whole file, or the reason it cannot be read; a file larger than any record is read no
// further than that.
qxj::Result<std::string> ReadWholeFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return qxj::Fail(std::string("cannot read: ") + std::strerror(errno));
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while (text.size() <= qxj::SgfMaxBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error) return qxj::Fail(std::string("cannot read: ") + std::strerror(error));
    if (text.size() > qxj::SgfMaxBytes)
        return qxj::Fail("too large: more than the " + std::to_string(qxj::SgfMaxBytes) + " bytes of any record");
    return text;
}

void PrintCount(const char* path, const qxj::RecordedGame& record, qxj::Counting counting) {
    using namespace qxj;
    const Cells& board = record.game.Board;
    // A game broken off is not counted as if both had passed where it stopped: the stones that
    // nobody has yet fought over would all be dead. It gets an estimate of where it would end.
    const bool finished = EndedByPasses(HistoryOf(record.game));
    DeadMarks dead{}, unsettled{};
    Count count;
    if (finished) {
        dead = FindDeadStones(board, SideToMove(record.game), &unsettled);
        count = CountPosition(board, record.game.Hama, dead, counting, HistoryOf(record.game).komi);
    } else {
        Estimate estimate = EstimateGame(record.game, counting);
        dead = estimate.dead;
        unsettled = estimate.unsettled;
        count = estimate.count;
    }
    const auto line = [&](const char* label, const DeadMarks& marks) {
        std::string text = label;
        // Column by column is the letters' order already: "ab" before "ba".
        for (int32_t x = 1; x <= BoardSize; ++x)
            for (int32_t y = 1; y <= BoardSize; ++y)
                if (marks[x][y] && board[x][y] != Empty) text += " " + SgfLetters({x, y});
        return text;
    };
    std::printf("file: %s\n%s\n%s\n", path, line("dead:", dead).c_str(), line("unsettled:", unsettled).c_str());
    for (const int32_t colour : {Black, White}) {
        std::string line = colour == Black ? "black:" : "white:";
        if (counting == Counting::Territory)
            line += " territory " + Number(count.territory[colour]) + " prisoners " + Number(count.prisoners[colour]);
        else
            line += " stones " + Number(count.stones[colour]) + " territory " + Number(count.territory[colour]);
        if (colour == White) line += " komi " + Number(count.komi);
        line += " total " + Number(count.total[colour]);
        std::printf("%s\n", line.c_str());
    }
    std::printf("result: %s\n", count.Result().c_str());
    if (!finished) std::printf("state: unfinished\n");
}

}  // namespace

// Exits with 0 when every file was counted, 1 when at least one could not be read or parsed, and 2
// for wrong usage.
int main(int argc, char** argv) {
    qxj::Counting counting = qxj::Counting::Territory;
    // Files are gathered before any is counted, so an option holds for all of them wherever it
    // stands: "a.sgf --area b.sgf" counts both by area, and an unknown option stops the run before
    // any output.
    std::vector<const char*> files;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" everything is a file name, even "--area".
        if (options && arg == "--") options = false;
        else if (options && arg == "--area") counting = qxj::Counting::Area;
        else if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "qxjscore: unknown option %s\n%s", argv[i], Usage);
            return 2;
        } else {
            // A lone "-" also lands here, as a file of that name, since an option needs more than
            // one character.
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    int status = 0;
    for (const char* path : files) {
        const auto text = ReadWholeFile(path);
        // A read failure is passed on as a failed record, so the one check below reports both
        // kinds.
        const auto record = text ? qxj::ReadSgfGame(*text) : qxj::Result<qxj::RecordedGame>(qxj::Fail(text.error()));
        if (!record) {
            // Standard output may be buffered; flushing it keeps the message after the blocks of
            // earlier files when both streams go to one place.
            std::fflush(stdout);
            std::fprintf(stderr, "qxjscore: %s: %s\n", path, record.error().c_str());
            status = 1;
            continue;
        }
        PrintCount(path, *record, counting);
    }
    return status;
}
