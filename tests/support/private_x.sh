#!/bin/sh
# Runs a command on an X server of its own (Xvfb) and ends the server after it. The server picks a
# free display itself (-displayfd): xvfb-run -a picks one before its server takes it, so two started
# at once, in this run or in another beside it, can pick the same and one of them fails.
# Usage: private_x.sh WxHxD COMMAND [ARGS...]
set -u
[ $# -ge 2 ] || { echo "usage: $0 WxHxD COMMAND [ARGS...]" >&2; exit 2; }
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/qxj-x.XXXXXX") || exit 1
server= command=
finish() {
  trap '' TERM INT HUP
  [ -n "$command" ] && kill "$command" 2>/dev/null && wait "$command" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap 'finish; exit 143' TERM
trap 'finish; exit 130' INT
trap 'finish; exit 129' HUP
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The number comes once the server takes connections; a loaded machine may take a while.
i=0
until [ -s "$dir/display" ] && grep -q '^[0-9][0-9]*$' "$dir/display"; do
  if ! kill -0 "$server" 2>/dev/null || [ $i -ge 600 ]; then
    echo "private_x: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    finish
    exit 1
  fi
  i=$((i + 1))
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$dir/display") "$@" &
command=$!
wait "$command"
status=$?
command=
finish
exit $status
