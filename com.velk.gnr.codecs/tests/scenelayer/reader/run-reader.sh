#!/usr/bin/env bash
# Writes the whole-layer package of LayerPackageTest and the encoder's packages of I3SExportTest
# into OUT, then reads each with loaders.gl.
# Usage: run-reader.sh TEST_EXECUTABLE MODULES_DIR OUT
set -euo pipefail
exe=$1 modules=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
# One process each: the two tests start the runtime in different ways.
GNR_I3S_READER_OUTPUT="$out" "$exe" --gtest_filter='LayerPackageTest.*' --gtest_brief=1
GNR_I3S_READER_OUTPUT="$out" "$exe" --gtest_filter='I3SExportTest.*' --gtest_brief=1
node "$here/read-layer.mjs" "$modules" "$out/layer.slpk" "$out/expected.json"
found=0
for package in "$out"/export-*.slpk; do
  [ -e "$package" ] || continue
  found=$((found + 1))
  node "$here/read-layer.mjs" "$modules" "$package" "${package%.slpk}.json"
done
[ "$found" -ge 2 ] || { echo "expected two exported packages, found $found"; exit 1; }
