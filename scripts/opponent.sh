#!/usr/bin/env bash
# GNU Go at the far end of a virtual null-modem cable, a fresh GNU Go for every game.
#
#   scripts/opponent.sh [--level N] [--komi K] [--owner PID] [--log FILE] LINK
#   scripts/opponent.sh --engine "CMD ARGS" [--bridge PATH] [--handover FILE] [--owner PID] [--log FILE] LINK
#
# With --engine, a GTP engine plays instead, through the bridge gtp2gmp (PATH, default ./gtp2gmp),
# which starts CMD itself, without a shell; a fresh bridge and engine for every game. With
# --handover, each fresh bridge hands its engine the game that the board left in FILE when it
# opened the line (the board writes it at Start), so that a game under way goes on.
#
# LINK becomes the board's end of the cable, a pseudo-terminal (give it to the board as QXJCOM_COM1).
# GNU Go starts when the board opens the line (Start) and ends when the board closes it (Reset, Exit,
# a failed Start): GNU Go cannot begin a second game in one process. A new cable then waits at the
# same LINK. GNU Go is started without a colour, so it takes the one the board leaves it, and with
# komi K, which GMP cannot carry. Runs until stopped (TERM, INT, HUP) or, with --owner, until
# process PID ends. With --log, what GNU Go and socat say is added to FILE.
set -uo pipefail

level=10
# Without --komi, the board's komi for an even game: DefaultKomi in game/terms.h, which the board
# counts and writes in its records and gtp2gmp gives its engine. A test keeps the two equal.
komi=5.5
handover=
owner=
keep=
engine=
bridge=./gtp2gmp
while [ $# -gt 1 ]; do
  case $1 in
    --level) level=$2; shift 2 ;;
    --komi) komi=$2; shift 2 ;;
    --handover) handover=$2; shift 2 ;;
    --engine) engine=$2; shift 2 ;;
    --bridge) bridge=$2; shift 2 ;;
    --owner) owner=$2; shift 2 ;;
    --log) keep=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  echo "usage: $0 [--level N [--komi K] | --engine \"CMD ARGS\" [--bridge PATH] [--handover FILE]] [--owner PID] [--log FILE] LINK" >&2
  exit 2
fi
link=$1
# Both end up in socat's address text, where a comma, colon or space would change its meaning.
if ! [[ $level =~ ^[0-9]{1,2}$ ]]; then
  echo "opponent: the level must be a number from 0 to 99" >&2
  exit 2
fi
if ! [[ $komi =~ ^[0-9]{1,2}(\.[05])?$ ]]; then
  echo "opponent: the komi must be a number of half points, such as 5.5" >&2
  exit 2
fi
if ! [[ $link =~ ^[A-Za-z0-9_./+-]+$ ]]; then
  echo "opponent: the link path may hold only letters, digits and _ . / + -" >&2
  exit 2
fi
if ! [[ $owner =~ ^[0-9]*$ ]]; then
  echo "opponent: --owner needs a process id" >&2
  exit 2
fi
# Should the owner die without stopping us, we go too rather than linger.
follow_owner() {
  [ -n "$owner" ] || return 0
  (
    nap=
    trap '[ -n "$nap" ] && kill "$nap" 2>/dev/null && wait "$nap"; exit 0' TERM
    while kill -0 "$owner" 2>/dev/null; do
      sleep 1 &
      nap=$!
      wait "$nap"
    done
    kill -TERM $$ 2>/dev/null
  ) &
  watchdog=$!
}

if [ -n "$engine" ]; then
  [ -x "$bridge" ] || { echo "opponent: no bridge program at $bridge" >&2; exit 1; }
  command -v socat >/dev/null || { echo "opponent: socat is not installed" >&2; exit 1; }
  # Debian keeps GNU Go and other games here, off root's PATH.
  for folder in /usr/games /usr/local/games; do
    case ":$PATH:" in *":$folder:"*) ;; *) PATH=$PATH:$folder ;; esac
  done
  end=$(mktemp -d "${TMPDIR:-/tmp}/qxj-bridge.XXXXXX") || exit 1
  cable=
  relay=
  watchdog=
  stop_bridge() {
    # A second signal must not cut the clean-up short.
    trap '' TERM INT HUP
    trap - EXIT
    [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
    # jobs -p as well: a signal between starting a process and noting its pid leaves it unlisted.
    local all=($cable $relay $(jobs -p))
    for pid in "${all[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${all[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$end"
    exit 0
  }
  trap stop_bridge EXIT TERM INT HUP
  follow_owner
  while :; do
    # The board's end first: the bridge's end appears once the board opens the line (Start), and
    # when either side lets go of its end (Reset, Exit, or a bridge that stops the game), socat
    # ends and the other side sees the line hang up.
    socat PTY,link="$link",raw,echo=0,wait-slave,pty-interval=0.05 \
          PTY,link="$end/line",raw,echo=0,wait-slave,pty-interval=0.05 2>>"${keep:-/dev/null}" &
    cable=$!
    while [ ! -e "$end/line" ] && kill -0 "$cable" 2>/dev/null; do sleep 0.05; done
    if [ -e "$end/line" ]; then
      position=()
      [ -n "$handover" ] && [ -s "$handover" ] && position=(--position "$handover")
      "$bridge" --engine "$engine" "${position[@]}" "$end/line" 2> >(tee -a "${keep:-/dev/null}" >&2) &
      relay=$!
      wait "$cable"
      cable=
      # The bridge sees the hang-up and ends, and its engine with it.
      wait "$relay"
      relay=
    else
      wait "$cable"
      cable=
      echo "opponent: the cable failed" >&2
      sleep 1
    fi
  done
fi

gnugo=$(command -v gnugo || true)
for folder in /usr/games /usr/local/games; do
  [ -n "$gnugo" ] || [ ! -x "$folder/gnugo" ] || gnugo=$folder/gnugo
done
if [ -z "$gnugo" ]; then
  echo "opponent: GNU Go is not installed (as root: apt install gnugo)" >&2
  exit 1
fi
if ! [[ $gnugo =~ ^[A-Za-z0-9_./+-]+$ ]]; then
  echo "opponent: GNU Go's path $gnugo does not fit in socat's address" >&2
  exit 1
fi
for tool in socat; do
  command -v "$tool" >/dev/null || { echo "opponent: $tool is not installed" >&2; exit 1; }
done

log=$(mktemp "${TMPDIR:-/tmp}/qxj-gnugo.XXXXXX")
cable=
watchdog=
stop() {
  # A second signal must not cut the clean-up short: socat and its GNU Go would be left behind.
  trap '' TERM INT HUP
  trap - EXIT
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
  # socat takes its GNU Go with it.
  # jobs -p as well: the next game's cable may have started before its pid was noted.
  local all=($cable $(jobs -p))
  for pid in "${all[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${all[@]}"; do wait "$pid" 2>/dev/null; done
  rm -f "$log"
  exit 0
}
trap stop EXIT TERM INT HUP

follow_owner

while :; do
  # wait-slave: GNU Go is started only once the board opens the line, so its first packets are
  # not thrown away with whatever waited on the line before the board listened. When the board
  # closes the line, socat reads an error from the pty, ends, and takes GNU Go with it.
  socat PTY,link="$link",raw,echo=0,wait-slave,pty-interval=0.05 \
        EXEC:"$gnugo --mode gmp --level $level --komi $komi" 2>"$log" &
  cable=$!
  wait "$cable"
  cable=
  # GNU Go counts the game when it ends by two passes; the board itself does not count.
  [ -n "$keep" ] && cat "$log" >>"$keep"
  result=$(grep -o -m1 '^Result: [^ ]*' "$log")
  [ -n "$result" ] && echo "GNU Go counts the game: ${result#Result: }" >&2
  # GNU Go gives up on an illegal move, a colour conflict or a dead line; say why the board waits.
  if grep -q -i -E 'bug|timeout|agree|knows what' "$log"; then
    echo "opponent: GNU Go stopped:" >&2
    grep -v -E '^[0-9/]* [0-9:]* socat' "$log" | sed 's/^/  /' >&2
  fi
  if grep -q '^[0-9/]* [0-9:]* socat\[[0-9]*\] [EF] ' "$log"; then
    echo "opponent: the cable failed:" >&2
    sed 's/^/  /' "$log" >&2
    # A cable that cannot even be laid must not turn into a busy loop.
    sleep 1
  fi
done
