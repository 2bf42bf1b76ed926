#!/usr/bin/env python3
"""Makes the counting test set: GNU Go plays itself over GTP until two passes, at several levels
and seeds; then GNU Go at level 10 names the dead stones and the score of each final position, and
the dead stones of the same game cut 30 moves before its end.

    bench/game/data/make_games.py [--out DIR] [--jobs N] LEVEL:SEED ...

Writes DIR/gNNN.sgf (plain moves) and appends to DIR/references.txt one line per position:
    NAME KIND MOVES DEAD SCORE
KIND is "final" or "cut"; MOVES how many moves of the record make the position; DEAD the dead
stones as SGF letters joined by commas ("-" for none); SCORE GNU Go's final_score ("-" for cut).
"""
import argparse, os, shutil, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

CUT = 30
LETTERS = "ABCDEFGHJKLMNOPQRST"


class Gtp:
    def __init__(self, level, seed=0):
        gnugo = shutil.which("gnugo") or "/usr/games/gnugo"
        self.p = subprocess.Popen([gnugo, "--mode", "gtp", "--level", str(level), "--seed", str(seed),
                                   "--komi", "5.5", "--boardsize", "19"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def __call__(self, command):
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("gnugo ended on " + command)
            if line.strip() == "" and lines:
                break
            if line.strip():
                lines.append(line.strip())
        text = " ".join(lines)
        if not text.startswith("="):
            raise RuntimeError(command + ": " + text)
        return text[1:].strip()

    def close(self):
        try:
            self("quit")
        except Exception:
            pass
        self.p.wait()


def sgf_of_vertex(v):
    if v.lower() == "pass":
        return ""
    x = LETTERS.index(v[0].upper())
    row = int(v[1:])
    return chr(ord("a") + x) + chr(ord("a") + 19 - row)


def vertex_of_sgf(s):
    if s == "":
        return "pass"
    return LETTERS[ord(s[0]) - ord("a")] + str(19 - (ord(s[1]) - ord("a")))


def self_play(level, seed):
    gtp = Gtp(level, seed)
    moves, colour, passes = [], "B", 0
    while passes < 2 and len(moves) < 600:
        v = gtp("genmove " + ("black" if colour == "B" else "white"))
        if v.lower() == "resign":
            break
        moves.append((colour, sgf_of_vertex(v)))
        passes = passes + 1 if v.lower() == "pass" else 0
        colour = "W" if colour == "B" else "B"
    gtp.close()
    return moves, passes == 2


def judge(moves, with_score):
    gtp = Gtp(10)
    for colour, point in moves:
        gtp("play " + colour + " " + vertex_of_sgf(point))
    dead = sorted(sgf_of_vertex(v) for v in gtp("final_status_list dead").split())
    score = gtp("final_score") if with_score else "-"
    gtp.close()
    return ",".join(dead) or "-", score


def make(job, out):
    number, level, seed = job
    moves, finished = self_play(level, seed)
    name = "g%03d" % number
    if not finished:
        print(name, "resigned or too long, skipped", file=sys.stderr, flush=True)
        return []
    body = "".join(";%s[%s]" % m for m in moves)
    with open(os.path.join(out, name + ".sgf"), "w") as f:
        f.write("(;GM[1]FF[4]SZ[19]KM[5.5]RU[Japanese]PB[GNU Go level %d]PW[GNU Go level %d]"
                "C[seed %d]\n%s)\n" % (level, level, seed, body))
    lines = []
    dead, score = judge(moves, True)
    lines.append("%s final %d %s %s" % (name, len(moves), dead, score))
    cut = len(moves) - 2 - CUT
    if cut > 0:
        dead, _ = judge(moves[:cut], False)
        lines.append("%s cut %d %s -" % (name, cut, dead))
    print("\n".join(lines), file=sys.stderr, flush=True)
    return lines


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--first", type=int, default=1, help="number of the first game")
    ap.add_argument("games", nargs="+", help="LEVEL:SEED")
    args = ap.parse_args()
    jobs = [(args.first + i, int(g.split(":")[0]), int(g.split(":")[1])) for i, g in enumerate(args.games)]
    os.makedirs(args.out, exist_ok=True)
    refs = os.path.join(args.out, "references.txt")
    with ThreadPoolExecutor(args.jobs) as pool:
        for lines in pool.map(lambda j: make(j, args.out), jobs):
            if lines:
                with open(refs, "a") as f:
                    f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
