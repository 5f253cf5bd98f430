#!/usr/bin/env bash
# Writes the whole-layer package of LayerPackageTest into OUT, then reads it with loaders.gl.
# Usage: run-reader.sh TEST_EXECUTABLE MODULES_DIR OUT
set -euo pipefail
exe=$1 modules=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
GNR_I3S_READER_OUTPUT="$out" "$exe" --gtest_filter='LayerPackageTest.*' --gtest_brief=1
node "$here/read-layer.mjs" "$modules" "$out/layer.slpk" "$out/expected.json"
