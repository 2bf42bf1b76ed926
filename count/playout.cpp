/*
 * Keeps a Go position on a flat bordered grid and updates chains, pseudo-liberties, neighbour
 * shapes and the list of empty points move by move instead of rebuilding them. Play drives the
 * changes: it takes its point off the empty list, joins friendly chains through Merge and removes
 * enemy chains through Capture, both of which carry the liberty sums along. The queries only read
 * these records, and Play does not test legality, so a caller asks IsLegal first. CheckConsistency
 * derives the records afresh from the colours and compares.
 */
#include "playout.h"

#include <cassert>
#include <vector>

namespace qxj {

// The empty board, its list and its border shapes must be complete before the first stone, since
// Play takes its point off that list and only adds colour bits to existing shapes.
PlayoutBoard::PlayoutBoard(const Cells& cells) {
    colour_.fill(Border);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x) {
            const int32_t p = Index(x, y);
            colour_[p] = Empty;
            emptyAt_[p] = emptyCount_;
            empties_[emptyCount_++] = p;
        }
    for (int32_t p = Stride + 1; p < Points - Stride - 1; ++p)
        for (int32_t i = 0; i < 8; ++i) shape_[p] |= static_cast<uint16_t>(colour_[p + Around[i]] << (2 * i));
    // Stones one by one, as if played, so that chains and liberties are built by Play itself;
    // the position is taken as it stands (no captures happen in a legal position).
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x)
            if (cells[x][y] == Black || cells[x][y] == White) Play(Index(x, y), cells[x][y]);
    ko_ = NoPoint;
    assert(CheckConsistency().ok());
}

// Called once per stone touching p, so a point can be entered several times. Count times squares
// equals the sum squared just when all entries are one point: 24 twice gives 2 * 1152 = 48 * 48,
// but 24 and 25 give 2 * 1201 = 2402 against 49 * 49 = 2401.
void PlayoutBoard::AddLiberty(int32_t h, int32_t p) {
    ++libs_[h];
    libSum_[h] += p;
    libSquares_[h] += int64_t{p} * p;
}

void PlayoutBoard::RemoveLiberty(int32_t h, int32_t p) {
    --libs_[h];
    libSum_[h] -= p;
    libSquares_[h] -= int64_t{p} * p;
}

// Both arguments must be heads, and of different chains, or the liberties would be doubled. Only
// the stones of from are relabelled, so Play passes the smaller chain there.
void PlayoutBoard::Merge(int32_t into, int32_t from) {
    int32_t s = from;
    do {
        head_[s] = into;
        s = next_[s];
    } while (s != from);
    // Exchanging successors splices the rings: into, a, into and from, b, from become into, b,
    // from, a, into.
    std::swap(next_[into], next_[from]);
    size_[into] += size_[from];
    libs_[into] += libs_[from];
    libSum_[into] += libSum_[from];
    libSquares_[into] += libSquares_[from];
}

void PlayoutBoard::Capture(int32_t h) {
    const int32_t taker = Opponent(colour_[h]);
    int32_t s = h;
    do {
        const int32_t following = next_[s];
        colour_[s] = Empty;
        // Seen from the point at Around[i], s lies at Around[7 - i], as the table is symmetric.
        for (int32_t i = 0; i < 8; ++i) shape_[s + Around[i]] &= static_cast<uint16_t>(~(3 << (2 * (7 - i))));
        emptyAt_[s] = emptyCount_;
        empties_[emptyCount_++] = s;
        // Each adjoining stone of the taker gains an entry, including the one just played, whose
        // chain learns of the freed points this way.
        for (const int32_t d : Neighbour)
            if (colour_[s + d] == taker) AddLiberty(head_[s + d], s);
        s = following;
    } while (s != h);
}

bool PlayoutBoard::IsLegal(int32_t p, int32_t colour) const {
    if (colour_[p] != Empty || p == ko_) return false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) return true;
        if (colour_[n] == Border) continue;
        // p is a liberty of every chain beside it, so InAtari means p is the last one: a friendly
        // chain helps if it has another, an enemy chain if filling p captures it.
        if ((colour_[n] == colour) != InAtari(head_[n])) return true;
    }
    return false;
}

bool PlayoutBoard::IsOwnEye(int32_t p, int32_t colour) const {
    for (const int32_t d : Neighbour)
        if (colour_[p + d] != colour && colour_[p + d] != Border) return false;
    int32_t enemies = 0, edge = 0;
    for (const int32_t d : {Stride + 1, Stride - 1, -Stride + 1, -Stride - 1}) {
        if (colour_[p + d] == Opponent(colour)) ++enemies;
        if (colour_[p + d] == Border) edge = 1;
    }
    // The edge counts as one enemy however many diagonals are off the board: away from it one
    // enemy diagonal is tolerated, along it none.
    return enemies + edge < 2;
}

bool PlayoutBoard::IsOwnTwoPointEye(int32_t p, int32_t colour) const {
    int32_t other = NoPoint;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) {
            if (other != NoPoint) return false;
            other = n;
        } else if (colour_[n] != colour && colour_[n] != Border) {
            return false;
        }
    }
    if (other == NoPoint) return false;
    // The partner must be closed too, apart from p; a third empty point fails here.
    for (const int32_t d : Neighbour) {
        const int32_t n = other + d;
        if (n != p && colour_[n] != colour && colour_[n] != Border) return false;
    }
    return true;
}

bool PlayoutBoard::IsSelfAtari(int32_t p, int32_t colour) const {
    int32_t found[2] = {NoPoint, NoPoint};
    int32_t count = 0;
    // Counts distinct liberties other than p, which the stone fills, and is exact only up to two,
    // all the answer needs.
    const auto note = [&](int32_t lib) {
        if (lib == p || lib == found[0] || (count == 2 && lib == found[1])) return;
        if (count < 2) found[count] = lib;
        ++count;
    };
    bool friend_ = false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == Empty) note(n);
        else if (colour_[n] == colour) friend_ = true;
        else if (colour_[n] == Opponent(colour) && InAtari(head_[n])) return false;
    }
    if (!friend_ || count >= 2) return false;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] != colour) continue;
        const int32_t h = head_[n];
        int32_t s = h;
        do {
            for (const int32_t e : Neighbour)
                if (colour_[s + e] == Empty) note(s + e);
            if (count >= 2) return false;
            s = next_[s];
        } while (s != h);
    }
    return true;
}

void PlayoutBoard::Play(int32_t p, int32_t colour) {
    ko_ = NoPoint;
    // The last entry moves into p's slot, so removal takes constant time but changes the list's
    // order.
    const int32_t last = empties_[--emptyCount_];
    empties_[emptyAt_[p]] = last;
    emptyAt_[last] = emptyAt_[p];
    colour_[p] = colour;
    for (int32_t i = 0; i < 8; ++i) shape_[p + Around[i]] |= static_cast<uint16_t>(colour << (2 * (7 - i)));
    head_[p] = next_[p] = p;
    size_[p] = 1;
    libs_[p] = 0;
    libSum_[p] = libSquares_[p] = 0;
    // Done before any capture: points freed later arrive through Capture and would otherwise be
    // counted twice.
    for (const int32_t d : Neighbour)
        if (colour_[p + d] == Empty) AddLiberty(p, p + d);
    int32_t captured = 0, capturedAt = NoPoint;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == colour) {
            // Each friendly stone beside p gives up its own entry, even if its chain was already
            // merged through an earlier neighbour.
            RemoveLiberty(head_[n], p);
            const int32_t a = head_[n], b = head_[p];
            if (a != b) size_[a] >= size_[b] ? Merge(a, b) : Merge(b, a);
        } else if (colour_[n] == Opponent(colour)) {
            const int32_t h = head_[n];
            RemoveLiberty(h, p);
            if (libs_[h] == 0) {
                captured += size_[h];
                capturedAt = n;
                Capture(h);
            }
        }
    }
    const int32_t h = head_[p];
    // A lone stone that took one stone and has a single liberty can only have the captured point
    // as that liberty, so retaking there at once is barred.
    if (captured == 1 && size_[h] == 1 && InAtari(h)) ko_ = capturedAt;
}

Status PlayoutBoard::CheckConsistency() const {
    const auto fail = [&](const char* problem, int32_t p) {
        return Fail(std::string(problem) + " at " + std::to_string(p % Stride) + "," + std::to_string(p / Stride));
    };
    // Chains found afresh by walking the stones, against head_, next_ and size_.
    std::array<int32_t, Points> chainOf{};
    chainOf.fill(NoPoint);
    for (int32_t p = 0; p < Points; ++p) {
        const bool inside = p % Stride >= 1 && p % Stride <= BoardSize && p / Stride >= 1 && p / Stride <= BoardSize;
        if (inside != (colour_[p] != Border)) return fail("border", p);
        if (colour_[p] != Black && colour_[p] != White) continue;
        if (chainOf[p] != NoPoint) continue;
        std::vector<int32_t> chain{p};
        chainOf[p] = p;
        int64_t libs = 0, sum = 0, squares = 0;
        for (size_t i = 0; i < chain.size(); ++i)
            for (const int32_t d : Neighbour) {
                const int32_t n = chain[i] + d;
                if (colour_[n] == Empty) ++libs, sum += n, squares += int64_t{n} * n;
                if (colour_[n] == colour_[p] && chainOf[n] == NoPoint) chainOf[n] = p, chain.push_back(n);
            }
        const int32_t h = head_[p];
        if (size_[h] != static_cast<int32_t>(chain.size())) return fail("chain size", p);
        if (libs_[h] != libs || libSum_[h] != sum || libSquares_[h] != squares) return fail("liberties", p);
        // The step back to h is not counted, so a chain of one ends with seen at 0; the bound
        // stops a broken ring that never returns.
        int32_t s = h, seen = 0;
        do {
            if (head_[s] != h || chainOf[s] != p) return fail("chain ring", s);
            s = next_[s];
        } while (s != h && ++seen <= Points);
        if (seen + 1 != static_cast<int32_t>(chain.size())) return fail("chain ring length", p);
    }
    // The shapes and the list of empty points.
    int32_t empties = 0;
    for (int32_t p = Stride + 1; p < Points - Stride - 1; ++p) {
        if (colour_[p] == Border) continue;
        uint16_t shape = 0;
        for (int32_t i = 0; i < 8; ++i) shape |= static_cast<uint16_t>(colour_[p + Around[i]] << (2 * i));
        if (shape != shape_[p]) return fail("shape", p);
        if (colour_[p] != Empty) continue;
        ++empties;
        if (emptyAt_[p] < 0 || emptyAt_[p] >= emptyCount_ || empties_[emptyAt_[p]] != p) return fail("empty list", p);
    }
    // Every empty point has its own slot by now, so equal counts mean the list holds nothing else.
    if (empties != emptyCount_) return fail("empty count", NoPoint);
    if (ko_ != NoPoint && colour_[ko_] != Empty) return fail("ko on a stone", ko_);
    return {};
}





}  // namespace qxj
