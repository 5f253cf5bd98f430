#!/bin/sh
# The sub-process program's command-line contract: its line on standard error and exit code 255,
# without arguments and with a "type" switch.
worker="$1"
fail=0
check() {
  expected="$1"; shift
  err=$("$worker" "$@" 2>&1 >/dev/null); code=$?
  if [ "$code" != 255 ] || [ "$err" != "$expected" ]; then
    echo "FAILED: dozovo_worker $*: exit $code, standard error '$err'"; fail=1
  fi
}
check "dozovo/n: fatal - process helper launched with browser process type"
check "dozovo/n: sub-processes belong to the external engine; nothing to run" --type=renderer
check "dozovo/n: sub-processes belong to the external engine; nothing to run" --type=gpu-process
check "dozovo/n: fatal - process helper launched with browser process type" --renderer
exit $fail
