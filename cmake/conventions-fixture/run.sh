#!/usr/bin/env bash
# The conventions check on its fixture: it must fail and name every banned token (file, line,
# token, rule), every bad or unused allow-list entry, and nothing else (expected.txt).
#   run.sh <check-conventions.sh>
set -uo pipefail
checker=$1
cd "$(dirname "$0")" || exit 2
# The tree is copied to a scratch folder and gets its mentions of outside documents there, put
# together from parts, so that no file of the project holds one.
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp -R tree "$work/tree"
mkdir -p "$work/tree/docs"
section=10.101
part="Part $section" piece="piece-06"
{
  echo "Fixture of the conventions check: mentions of the outside documents."
  echo "As $part says."
  echo "See $piece.md."
  echo "Following the Specification."
  echo "A spec of a pair (an identifier) and Part 3 of a list are fine."
} > "$work/tree/docs/notes.md"
actual=$(bash "$checker" "$work/tree" allow.txt)
status=$?
if [ $status -ne 1 ]; then
  echo "check-conventions exited with $status on its fixture, not 1"
  exit 1
fi
expected=$(sed -e "s/@PART@/$part/" -e "s/@PIECE@/$piece/" expected.txt)
if ! diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual"); then
  echo "check-conventions output differs from expected.txt (above)"
  exit 1
fi
echo "check-conventions names each banned token of its fixture"
