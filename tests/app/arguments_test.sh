#!/bin/sh
# The board started with Qt's own options on a private X server: those that place the window are
# honoured, the others are not, and the title stays the board's own. And --resume with a file that
# is not there: the board's box about it comes up over the window.
# Usage: arguments_test.sh RUN_DIR
set -eu
# Folders of its own: the boards neither read the user's kept copies nor share Qt's runtime folder.
root=$(mktemp -d "${TMPDIR:-/tmp}/qxj-arguments.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/runtime" "$root/state"
mkdir "$root/tmp"
export TMPDIR="$root/tmp" XDG_RUNTIME_DIR="$root/runtime" XDG_STATE_HOME="$root/state"
"$(dirname "$0")/../support/private_x.sh" 1024x768x24 sh -eu -c '
  cd "$1"
  QT_QPA_PLATFORM=xcb ./qxjboard -geometry +300+200 -qwindowtitle Wrong -title Wrong -reverse >/dev/null 2>"$2/board.err" &
  board=$!
  trap "kill $board 2>/dev/null || true" EXIT
  tree=""
  # A minute: two busy processors can take many seconds to bring up a first Qt window.
  for _ in $(seq 600); do
    tree=$(xwininfo -root -tree | grep -E "\"(QXJ GO BOARD|Wrong)\"" || true)
    [ -n "$tree" ] && break
    sleep 0.1
  done
  echo "windows: $tree"
  echo "$tree" | grep -q "\"QXJ GO BOARD\"" || { echo "FAIL: the title is not QXJ GO BOARD (on $DISPLAY)"; cat "$2/board.err"; exit 1; }
  place=$(xwininfo -name "QXJ GO BOARD" | grep -E "Absolute upper-left (X|Y)" | tr -s " " | cut -d" " -f5 | tr "\n" " ")
  echo "place: $place"
  [ "$place" = "300 200 " ] || { echo "FAIL: -geometry +300+200 did not place the window"; exit 1; }
  kill $board
  XDG_STATE_HOME=/nonexistent QT_QPA_PLATFORM=xcb ./qxjboard --resume /nonexistent/game.sgf >/dev/null 2>"$2/box.err" &
  board=$!
  trap "kill $board 2>/dev/null || true" EXIT
  box=""
  for _ in $(seq 600); do
    box=$(xwininfo -root -tree | grep -E "\"QXJBOARD\"" || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  echo "box: $box"
  [ -n "$box" ] || { echo "FAIL: no box about the file given to --resume (on $DISPLAY)"; cat "$2/box.err"; exit 1; }
' sh "$1" "$root"
