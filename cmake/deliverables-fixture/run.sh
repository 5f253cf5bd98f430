#!/usr/bin/env bash
# The deliverable layer check on its fixture: the clean tree passes; a copy with a forbidden
# include of each kind (a higher deliverable, another's internal header, test support in shipped
# code), a forbidden link of each kind (a higher deliverable, another's internal target) and an
# allow line of each kind that allows nothing, and a file and a target in no deliverable, fails,
# naming each and nothing else (expected.txt).
#   run.sh <check-deliverables.sh>
set -uo pipefail
checker=$1
here=$(cd "$(dirname "$0")" && pwd)
bash "$checker" "$here/tree" "$here/tree/LAYERS" "$here/tree/links.txt" ||
    { echo "FAIL: the clean fixture was refused"; exit 1; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp -R "$here/tree" "$work/tree"
printf '#include "api/Api.h"\n' >>"$work/tree/base/Base.h"
printf '#include "shape/Shape.h"\n#include "testsupport/Temp.h"\n' >>"$work/tree/plugin/Plugin.cpp"
printf 'allow plugin/Plugin.cpp qn/\nallow-link plugin_lib test_lib\n' >>"$work/tree/LAYERS"
mkdir "$work/tree/stray"
printf 'int stray() { return 0; }\n' >"$work/tree/stray/Stray.cpp"
printf 'stray_lib stray/Stray.cpp base_lib\n' >>"$work/tree/links.txt"
sed -i -e 's|^base_lib base/Base.cpp$|base_lib base/Base.cpp runtime_lib|' \
    -e 's|^plugin_lib plugin/Plugin.cpp runtime_lib$|plugin_lib plugin/Plugin.cpp runtime_lib runtime_objects|' \
    "$work/tree/links.txt"
actual=$(bash "$checker" "$work/tree" "$work/tree/LAYERS" "$work/tree/links.txt")
status=$?
if [ $status -ne 1 ]; then
    echo "$actual"
    echo "FAIL: check-deliverables exited with $status on the forbidden fixture, not 1"
    exit 1
fi
if ! diff -u "$here/expected.txt" <(printf '%s\n' "${actual//$work/TREE}"); then
    echo "FAIL: the output differs from expected.txt"
    exit 1
fi
echo "PASS"
