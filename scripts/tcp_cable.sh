#!/usr/bin/env bash
# A virtual null-modem cable to a board on another machine, over TCP (socat at both ends).
#
#   scripts/tcp_cable.sh --listen [ADDR:]PORT LINK   waits for one board to connect, on loopback
#                                                    (127.0.0.1) unless ADDR is given
#   scripts/tcp_cable.sh --connect HOST:PORT LINK    connects to a board that listens
#   scripts/tcp_cable.sh --check OPTION VALUE        only checks the address, prints nothing
#
# LINK becomes this board's end of the cable (a pseudo-terminal; give it to the board as
# QXJCOM_COM1). The listener takes one connection and then stops listening. The cable stays up while
# the board closes and opens its port (Reset, Start) and ends with the connection: the board then
# sees its line hang up, as when a cable is pulled. GMP carries no authentication and no encryption:
# whoever reaches the port plays; beyond loopback, run it through an SSH tunnel (docs/playing.md).
set -uo pipefail

usage() {
  echo "usage: $0 --listen [ADDR:]PORT LINK | --connect HOST:PORT LINK" >&2
  exit 2
}
say() { echo "tcp: $*" >&2; }

# Host names and IPv4 addresses only: anything else would change the meaning of socat's address.
host_re='^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$'
check() {
  local option=$1 value=$2 host port
  case $option in
    --listen)
      if [[ $value == *:* ]]; then host=${value%:*}; port=${value##*:}; else host=127.0.0.1; port=$value; fi ;;
    --connect)
      [[ $value == *:* ]] || { say "--connect takes HOST:PORT"; return 1; }
      host=${value%:*}; port=${value##*:} ;;
    *) usage ;;
  esac
  if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    say "$option: the port must be a number from 1 to 65535"
    return 1
  fi
  if ! [[ $host =~ $host_re ]]; then
    say "$option: the address must be a host name or an IPv4 address"
    return 1
  fi
  HOST=$host PORT=$port
}

[ $# -ge 2 ] || usage
if [ "$1" = --check ]; then
  [ $# -eq 3 ] || usage
  check "$2" "$3"
  exit
fi
[ $# -eq 3 ] || usage
option=$1
check "$option" "$2" || exit 2
link=$3
if ! [[ $link =~ ^[A-Za-z0-9_./+-]+$ ]]; then
  say "the link path may hold only letters, digits and _ . / + -"
  exit 2
fi
command -v socat >/dev/null || { say "socat is not installed"; exit 1; }

log=$(mktemp "${TMPDIR:-/tmp}/qxj-tcp.XXXXXX") || exit 1
cable=
stop() {
  # A second signal must not cut the clean-up short.
  trap '' TERM INT HUP
  trap - EXIT
  if [ -n "$cable" ]; then
    kill "$cable" 2>/dev/null
    wait "$cable" 2>/dev/null
  fi
  rm -f "$log"
}
trap stop EXIT
trap 'exit 0' TERM INT HUP

if [ "$option" = --listen ]; then
  # No fork: one connection is taken, then the listening socket is closed. No Nagle: a packet is
  # four bytes, and holding it back for the peer's acknowledgement costs tens of milliseconds.
  socat -d -d PTY,link="$link",raw,echo=0 TCP4-LISTEN:"$PORT",bind="$HOST",reuseaddr,nodelay 2>"$log" &
  cable=$!
  say "waiting for a board on $HOST:$PORT (GMP has no password: anyone who reaches the port plays)"
  pattern='accepting connection from'
else
  # The link appears only once the connection stands, so the board cannot start on a dead line.
  socat -d -d TCP4:"$HOST":"$PORT",connect-timeout=10,nodelay PTY,link="$link",raw,echo=0 2>"$log" &
  cable=$!
  pattern='starting data transfer loop'
fi

peer=
while kill -0 "$cable" 2>/dev/null; do
  if [ -z "$peer" ] && grep -q "$pattern" "$log"; then
    if [ "$option" = --listen ]; then
      peer=$(grep -o -m1 'accepting connection from AF=[0-9]* [^ ]*' "$log" | awk '{print $NF}')
      say "connected from $peer; no longer listening"
    else
      peer=$HOST:$PORT
      say "connected to $peer"
    fi
  fi
  sleep 0.1
done
wait "$cable"
cable=
if [ -n "$peer" ]; then
  say "the connection with $peer ended: the opponent is gone"
else
  say "no connection: $(grep -m1 ' E ' "$log" | sed 's/.* E //')"
  exit 1
fi
