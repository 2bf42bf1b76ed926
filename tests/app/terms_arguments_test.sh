#!/bin/sh
# --handicap and --komi out of range: one line on standard error naming the option, exit status 2,
# before any window; as --resume without its file.
# Usage: terms_arguments_test.sh RUN_DIR
set -u
cd "$1"
fail=0
for args in "--handicap 1" "--handicap 10" "--handicap=x" "--handicap 4x" "--komi 6" "--komi 10.5" "--komi -0.5" \
            "--komi=abc" "--handicap" "--komi"; do
  # shellcheck disable=SC2086
  err=$(QT_QPA_PLATFORM=offscreen ./qxjboard $args 2>&1 >/dev/null)
  status=$?
  option=$(echo "$args" | sed 's/[ =].*//')
  if [ "$status" -ne 2 ] || ! echo "$err" | grep -q -- "^qxjboard: $option takes"; then
    echo "FAIL: qxjboard $args: status $status, said: $err"
    fail=1
  fi
done
exit $fail
