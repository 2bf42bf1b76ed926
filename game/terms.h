// The game's terms, kept in one place: the usual komi for a handicap, the one way a komi is written
// and read, the komi each part takes, the handicap as the program holds it (0 for none) and as GMP
// carries it (1 for none), and the beginning of a game on its terms. Standard library only.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace qxj {

struct GameData;
struct GameHistory;

// The komi of an even game: what the board counts with and writes when nothing else was chosen,
// and what the launcher gives GNU Go (scripts/opponent.sh holds the same value; a test keeps them
// equal).
inline constexpr double DefaultKomi = 5.5;
// The komi of a handicap game when nothing else was chosen.
inline constexpr double HandicapKomi = 0.5;

// The komi a game with `handicap` stones counts with when none was chosen.
constexpr double UsualKomi(int32_t handicap) { return handicap >= 2 ? HandicapKomi : DefaultKomi; }

// The komi as the record and GTP write it, whatever the locale: the shortest text that reads back
// as the same number, "5.5".
inline std::string KomiText(double komi) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, komi);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

// The one way a komi is read, wherever it comes from (a command line, a record, the launcher): a
// decimal number, "5.5", "-3", "0.50", "55e-1", with an optional sign and blanks around it, whatever
// the locale. Nothing else: no "inf" or "nan", no hexadecimal, no text after the number.
std::optional<double> KomiNumber(std::string_view text);

// Who takes a komi, and so which values it takes.
enum class KomiUse {
    Board,   // the board's menu and command line: 0, or a half point from 0.5 to 9.5
    Engine,  // the bridge's command line, for any GTP engine: a multiple of 0.5 from -100 to 100
    Record,  // a game record: any number
};

// True for a komi `use` takes.
bool KomiTakenBy(double komi, KomiUse use);

// True for a komi the board offers: 0, or a half point from 0.5 to 9.5.
inline bool ValidKomi(double komi) { return KomiTakenBy(komi, KomiUse::Board); }

// What `use` takes, in words, for a message: "0 or a half point from 0.5 to 9.5".
const char* KomiRule(KomiUse use);

// The komi in `text` as `use` takes it; otherwise fails with KomiRule(use) as its words.
Result<double> ParseKomi(std::string_view text, KomiUse use);

// The handicap GMP carries for one the program holds: 1 for none (0 or 1 here), else the stones.
constexpr int32_t ProtocolHandicap(int32_t handicap) { return handicap >= 2 ? handicap : 1; }
// The handicap the program holds for one GMP carried: 0 for none, and for any count it cannot be.
constexpr int32_t HandicapFromProtocol(int32_t handicap) { return handicap >= 2 && handicap <= 9 ? handicap : 0; }

// The terms a new game begins on: its handicap (0 or 1 for none, else 2..9 stones on the fixed
// points) and its komi, or none for the usual one.
struct GameTerms {
    int32_t handicap = 0;
    std::optional<double> komi;
    friend bool operator==(const GameTerms&, const GameTerms&) = default;
};

// The komi a game on `terms` counts with.
inline double KomiOf(const GameTerms& terms) { return terms.komi.value_or(UsualKomi(terms.handicap)); }

// The history of a new game on `terms`: the handicap's stones column by column, the handicap (0 for
// none), the komi, nothing played. A count of stones other than 2..9 gives an even game.
GameHistory NewGameHistory(const GameTerms& terms);

// Resets the game and begins a new one on `terms` (BeginGame of NewGameHistory).
void BeginNewGame(GameData& game, const GameTerms& terms);

}  // namespace qxj
