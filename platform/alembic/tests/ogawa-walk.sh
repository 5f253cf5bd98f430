#!/bin/sh
# Writes the archives the tests keep, checks each with the independent Ogawa checker, and checks
# that the checker refuses a truncated copy.
#   ogawa-walk.sh <tests> <python3> <ogawa_walk.py> <kept folder> [<gtest filter of the writing tests>]
set -u
tests=$1 python=$2 walk=$3 kept=$4
filter=${5:-'AlembicReferenceArchives.*:AlembicChildBounds.*:AlembicMetadata.*'}
[ -f "$walk" ] || { echo "missing checker: $walk"; exit 1; }
rm -rf "$kept"
GNR_ALEMBIC_KEEP=$kept "$tests" --gtest_filter="$filter" >/dev/null || { echo "the writing tests failed"; exit 1; }
count=0
for f in "$kept"/*.abc; do
  [ -f "$f" ] || continue
  "$python" "$walk" "$f" >/dev/null || { echo "ogawa_walk.py refuses $f"; "$python" "$walk" "$f"; exit 1; }
  count=$((count + 1))
  size=$(wc -c <"$f")
  head -c $((size - 9)) "$f" >"$kept/truncated.bin"
  if "$python" "$walk" "$kept/truncated.bin" >/dev/null 2>&1; then
    echo "ogawa_walk.py accepts a truncated copy of $f"; exit 1
  fi
done
rm -f "$kept/truncated.bin"
[ "$count" -gt 0 ] || { echo "no archive kept in $kept"; exit 1; }
echo "ogawa_walk.py accepts $count archives and refuses their truncated copies"
