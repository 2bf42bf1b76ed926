#!/usr/bin/env bash
# Starts the board from its run directory with COM1 joined by a virtual null-modem cable, and takes
# everything down again when the board ends.
#
#   scripts/play.sh RUN_DIR [--level N]   the board against GNU Go (level 0-99, default 10)
#   scripts/play.sh RUN_DIR --pair        two boards joined to each other
#   scripts/play.sh RUN_DIR --engine "CMD ARGS"
#                                         the board against a GTP engine, through gtp2gmp
#   scripts/play.sh RUN_DIR --listen [ADDR:]PORT | --connect HOST:PORT
#                                         the board against a board on another machine, over TCP
#
# RUN_DIR holds qxjboard, qxjcom.dll and the tiles (the tiles are read from the working directory).
# The cable's ends live in a private temporary folder that goes when the board ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 RUN_DIR [--level N | --pair | --engine \"CMD ARGS\" | --listen [ADDR:]PORT | --connect HOST:PORT]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
run_dir=$(cd "$1" && pwd) || exit 1
shift
pair=0
level=10
level_given=0
engine=
tcp=()
while [ $# -gt 0 ]; do
  case $1 in
    --pair) pair=1; shift ;;
    --level) [ $# -ge 2 ] || usage; level=$2; level_given=1; shift 2 ;;
    --engine) [ $# -ge 2 ] && [ -n "$2" ] || usage; engine=$2; shift 2 ;;
    --listen|--connect) [ $# -ge 2 ] || usage; tcp=("$1" "$2"); shift 2 ;;
    *) usage ;;
  esac
done
modes=$(( pair + (${#engine} > 0) + (${#tcp[@]} > 0) ))
[ "$modes" -le 1 ] || usage
# The level is GNU Go's in GMP mode; an engine's own strength goes in its command line.
[ "$modes" -eq 0 ] || [ "$level_given" -eq 0 ] || usage
if ! [[ $level =~ ^[0-9]{1,2}$ ]]; then
  echo "play: the level must be a number from 0 to 99" >&2
  exit 2
fi
[ -x "$run_dir/qxjboard" ] || { echo "play: no qxjboard in $run_dir" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/qxjboard.XXXXXX") || exit 1
helpers=()  # the cable and GNU Go's supervisor
boards=()

cleanup() {
  trap - EXIT TERM INT HUP
  # jobs -p as well: a signal between starting a process and noting its pid leaves it unlisted.
  local all=("${boards[@]}" "${helpers[@]}" $(jobs -p))
  for pid in "${all[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${all[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Waits until the cable end `$1` exists; false after 10 s.
await_link() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  echo "play: the cable did not come up at $1" >&2
  return 1
}

cd "$run_dir" || exit 1
if [ -n "$engine" ]; then
  TMPDIR="$dir" "$here/opponent.sh" --engine "$engine" --bridge "$run_dir/gtp2gmp" --owner $$ "$dir/com1" &
  helpers+=($!)
  await_link "$dir/com1" || exit 1
  echo "play: COM1 is joined to the GTP engine $engine; choose your colour, then Start." >&2
  QXJCOM_COM1="$dir/com1" ./qxjboard &
  boards+=($!)
elif [ ${#tcp[@]} -gt 0 ]; then
  "$here/tcp_cable.sh" "${tcp[@]}" "$dir/com1" &
  helpers+=($!)
  await_link "$dir/com1" || exit 1
  QXJCOM_COM1="$dir/com1" ./qxjboard &
  boards+=($!)
elif [ "$pair" = 0 ]; then
  # Its scratch files go in the private folder too, and with it.
  TMPDIR="$dir" "$here/opponent.sh" --level "$level" --owner $$ "$dir/com1" &
  helpers+=($!)
  await_link "$dir/com1" || exit 1
  echo "play: COM1 is joined to GNU Go (level $level); choose your colour, then Start." >&2
  QXJCOM_COM1="$dir/com1" ./qxjboard &
  boards+=($!)
else
  socat PTY,link="$dir/left",raw,echo=0 PTY,link="$dir/right",raw,echo=0 &
  helpers+=($!)
  await_link "$dir/left" && await_link "$dir/right" || exit 1
  # Holding both ends open keeps the cable whole while a board has its port closed (before Start,
  # after Reset), as a real cable stays plugged in.
  sleep infinity 3<>"$dir/left" 4<>"$dir/right" &
  helpers+=($!)
  echo "play: two boards, each on COM1, joined by one cable. Choose White on one and Start it" \
       "first, then Black on the other and Start." >&2
  QXJCOM_COM1="$dir/left" ./qxjboard -geometry +40+40 &
  boards+=($!)
  QXJCOM_COM1="$dir/right" ./qxjboard -geometry +700+40 &
  boards+=($!)
fi

# Until every board has ended (Exit, or its window closed).
status=0
for pid in "${boards[@]}"; do
  wait "$pid" || status=$?
done
exit $status
