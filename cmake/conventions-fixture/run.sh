#!/usr/bin/env bash
# The conventions check on its fixture: it must fail and name every banned token (file, line,
# token, rule), every bad or unused allow-list entry, and nothing else (expected.txt).
#   run.sh <check-conventions.sh>
set -uo pipefail
checker=$1
cd "$(dirname "$0")" || exit 2
actual=$(bash "$checker" tree allow.txt)
status=$?
if [ $status -ne 1 ]; then
  echo "check-conventions exited with $status on its fixture, not 1"
  exit 1
fi
if ! diff -u expected.txt <(printf '%s\n' "$actual"); then
  echo "check-conventions output differs from expected.txt (above)"
  exit 1
fi
echo "check-conventions names each banned token of its fixture"
