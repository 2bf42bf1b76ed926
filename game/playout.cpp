#include "playout.h"

namespace qxj {

namespace {

uint64_t Next(uint64_t& state) {
    // splitmix64: cheap, and the same stream for the same seed on every machine.
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

PlayoutBoard::PlayoutBoard(const Cells& cells) {
    colour_.fill(Border);
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x) {
            const int32_t p = Index(x, y);
            colour_[p] = Empty;
            emptyAt_[p] = emptyCount_;
            empties_[emptyCount_++] = p;
        }
    // Stones one by one, as if played, so that chains and liberties are built by Play itself;
    // the position is taken as it stands (no captures happen in a legal position).
    for (int32_t y = 1; y <= BoardSize; ++y)
        for (int32_t x = 1; x <= BoardSize; ++x)
            if (cells[x][y] == Black || cells[x][y] == White) Play(Index(x, y), cells[x][y]);
    ko_ = NoPoint;
}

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

void PlayoutBoard::Merge(int32_t into, int32_t from) {
    int32_t s = from;
    do {
        head_[s] = into;
        s = next_[s];
    } while (s != from);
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
        emptyAt_[s] = emptyCount_;
        empties_[emptyCount_++] = s;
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
    for (const int32_t d : Neighbour) {
        const int32_t n = other + d;
        if (n != p && colour_[n] != colour && colour_[n] != Border) return false;
    }
    return true;
}

bool PlayoutBoard::IsSelfAtari(int32_t p, int32_t colour) const {
    int32_t found[2] = {NoPoint, NoPoint};
    int32_t count = 0;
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
    const int32_t last = empties_[--emptyCount_];
    empties_[emptyAt_[p]] = last;
    emptyAt_[last] = emptyAt_[p];
    colour_[p] = colour;
    head_[p] = next_[p] = p;
    size_[p] = 1;
    libs_[p] = 0;
    libSum_[p] = libSquares_[p] = 0;
    for (const int32_t d : Neighbour)
        if (colour_[p + d] == Empty) AddLiberty(p, p + d);
    int32_t captured = 0, capturedAt = NoPoint;
    for (const int32_t d : Neighbour) {
        const int32_t n = p + d;
        if (colour_[n] == colour) {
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
    if (captured == 1 && size_[h] == 1 && InAtari(h)) ko_ = capturedAt;
}

int32_t PlayoutBoard::AtariAnswer(int32_t last, int32_t colour) const {
    // Take a chain the last move left in atari, or else save one of ours that it put there; before
    // the first move, save any of ours in atari, or else take any of theirs.
    static constexpr auto everywhere = [] {
        std::array<int32_t, Points> all{};
        for (int32_t p = 0; p < Points; ++p) all[p] = p;
        return all;
    }();
    static constexpr int32_t around[5] = {0, Stride, -Stride, 1, -1};
    const int32_t* offsets = last == NoPoint ? everywhere.data() : around;
    const int32_t count = last == NoPoint ? Points : 5;
    for (const bool take : {last != NoPoint, last == NoPoint})
        for (int32_t i = 0; i < count; ++i) {
            const int32_t n = (last == NoPoint ? 0 : last) + offsets[i];
            if (colour_[n] != (take ? Opponent(colour) : colour) || !InAtari(head_[n])) continue;
            const int32_t h = head_[n];
            const int32_t liberty = static_cast<int32_t>(libSum_[h] / libs_[h]);
            if (IsLegal(liberty, colour) && (take || !IsSelfAtari(liberty, colour))) return liberty;
        }
    return NoPoint;
}

void PlayoutBoard::PlayOut(int32_t colour, uint64_t& rng) {
    int32_t passes = 0, last = NoPoint;
    for (int32_t moves = 0; passes < 2 && moves < 3 * Points; ++moves, colour = Opponent(colour)) {
        int32_t chosen = moves > 1 && last == NoPoint ? NoPoint : AtariAnswer(last, colour);
        if (chosen == NoPoint && emptyCount_ > 0) {
            const int32_t start = static_cast<int32_t>(Next(rng) % static_cast<uint64_t>(emptyCount_));
            for (int32_t i = 0; i < emptyCount_ && chosen == NoPoint; ++i) {
                const int32_t p = empties_[(start + i) % emptyCount_];
                if (IsLegal(p, colour) && !IsOwnEye(p, colour) && !IsOwnTwoPointEye(p, colour) && !IsSelfAtari(p, colour)) chosen = p;
            }
        }
        last = chosen;
        if (chosen == NoPoint) {
            ++passes;
            continue;
        }
        passes = 0;
        Play(chosen, colour);
    }
}

}  // namespace qxj
