#!/usr/bin/env bash
# Seeds the fuzzer's corpus with real traffic: whole games between qxjcom.dll and GNU Go over the
# clean cable, captured both ways. Each direction becomes an input for a session of the colour that
# receives it, behind the settings byte (bit 0: 0 Black, 1 White; bits 1-2: 1 ms between bytes).
#
#   tests/fuzz/make_corpus.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: make_corpus.sh BUILD_DIR}")
cd "$(dirname "$0")"
capture=$(mktemp -d /tmp/qxj-capture-XXXXXX)
trap 'rm -rf "$capture"' EXIT

QXJ_FAULT_CAPTURE="$capture/game" "$build/tests/fault/reliability_tests" \
  --gtest_filter='*/LongGnuGoClean' >/dev/null

rm -f corpus/gnugo-*
n=0
for a2b in "$capture"/game*.a2b; do
  b2a=${a2b%.a2b}.b2a
  n=$((n + 1))
  # Games alternate: we play Black in the first, White in the second, ...
  if ((n % 2)); then ours=black; theirs=white; us='\x00'; them='\x01'
  else ours=white; theirs=black; us='\x01'; them='\x00'; fi
  { printf "$us"; cat "$b2a"; } >"corpus/gnugo-$n-to-$ours"
  { printf "$them"; cat "$a2b"; } >"corpus/gnugo-$n-from-$ours-to-$theirs"
  # The opening alone, so that mutations of the handshake are tried often.
  head -c 41 "corpus/gnugo-$n-to-$ours" >"corpus/gnugo-$n-to-$ours-opening"
done
ls -l corpus
