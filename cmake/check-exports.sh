#!/usr/bin/env bash
# Compares the defined dynamic symbols of a shared object with a checked-in allow-list.
#   check-exports.sh <library> <allow-list>
# The list holds one demangled name per line (nm -D --defined-only -C); "#" starts a comment.
# A line "? <name>" allows a name that only some builds emit (never reported missing).
# Fails for every exported name the list lacks and every listed name the library lacks.
# Names the sanitizers add to instrumented builds are ignored. A test seam (namespace testseams)
# must be neither exported nor imported: it binds only inside a test executable.
set -euo pipefail
lib=$1
allow=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

nm -D --defined-only -C "$lib" | sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //' \
  | grep -Ev '^(__odr_asan|__asan_|__tsan_|__ubsan_|__sanitizer_)' | LC_ALL=C sort -u >"$work/actual"
grep -Ev '^[[:space:]]*(#|$|\? )' "$allow" | LC_ALL=C sort -u >"$work/expected"
sed -n 's/^? //p' "$allow" | LC_ALL=C sort -u >"$work/optional"

status=0
if LC_ALL=C comm -23 "$work/actual" "$work/expected" | LC_ALL=C comm -23 - "$work/optional" | grep . >"$work/extra"; then
  echo "$lib exports names that $allow does not list:"
  sed 's/^/  + /' "$work/extra"
  status=1
fi
if LC_ALL=C comm -13 "$work/actual" "$work/expected" | grep . >"$work/missing"; then
  echo "$allow lists names that $lib does not export:"
  sed 's/^/  - /' "$work/missing"
  status=1
fi
if nm -D --undefined-only -C "$lib" | grep -E '(^|[[:space:]])testseams::' >"$work/seams"; then
  echo "$lib imports test seams:"
  sed 's/^/  ! /' "$work/seams"
  status=1
fi
exit $status
