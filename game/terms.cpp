/*
 * Reads and checks a komi, and begins a game on its terms. ParseKomi passes the text to
 * KomiNumber, which settles whether it is a number, then to KomiTakenBy, which settles whether the
 * given use takes it; a refusal at either step carries KomiRule's words. BeginNewGame builds a
 * history from the terms and hands it to BeginGame.
 */
#include "terms.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "game.h"
#include "history.h"
#include "position.h"

namespace qxj {

std::optional<double> KomiNumber(std::string_view text) {
    // isspace is undefined for a negative char, hence the cast.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars reads a minus but no plus; "+-5" stays refused.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    // Only digits, a point, an exponent and signs: from_chars would read "inf", "nan" and
    // "infinity" too.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double komi = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), komi, std::chars_format::general);
    // The whole text must be used up: "5-3" passes the character check but stops at the minus, and
    // "1e999" fails as out of range.
    if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(komi)) return std::nullopt;
    return komi;
}

bool KomiTakenBy(double komi, KomiUse use) {
    switch (use) {
    case KomiUse::Board:
        // Written as a negated range so that a NaN, which fails these comparisons, is refused too.
        if (!(komi >= 0.0 && komi <= 9.5)) return false;
        return komi == 0.0 || std::fmod(komi, 1.0) == 0.5;
    case KomiUse::Engine:
        // Doubling makes a half point whole: 6.5 gives 13 and passes, 6.25 gives 12.5 and fails.
        return komi >= -100 && komi <= 100 && komi * 2 == std::trunc(komi * 2);
    case KomiUse::Record:
        return std::isfinite(komi);
    }
    return false;
}

const char* KomiRule(KomiUse use) {
    switch (use) {
    case KomiUse::Board:
        return "0 or a half point from 0.5 to 9.5";
    case KomiUse::Engine:
        return "a multiple of 0.5 from -100 to 100";
    case KomiUse::Record:
        return "a number";
    }
    return "a number";
}

Result<double> ParseKomi(std::string_view text, KomiUse use) {
    const std::optional<double> komi = KomiNumber(text);
    if (!komi || !KomiTakenBy(*komi, use)) return Fail(KomiRule(use));
    // A minus zero is written "0" like any zero.
    return *komi == 0.0 ? 0.0 : *komi;
}

GameHistory NewGameHistory(const GameTerms& terms) {
    GameHistory history;
    history.handicap = terms.handicap >= 2 && terms.handicap <= 9 ? terms.handicap : 0;
    for (const Point p : FixedHandicap(history.handicap)) history.setup.push_back({p, Black});
    std::sort(history.setup.begin(), history.setup.end(), ColumnOrder{});
    // Uses the handicap as checked above: 12 stones become 0, so the usual komi is 5.5, not 0.5.
    history.komi = terms.komi.value_or(UsualKomi(history.handicap));
    return history;
}

void BeginNewGame(GameData& game, const GameTerms& terms) { BeginGame(game, NewGameHistory(terms)); }

}  // namespace qxj
