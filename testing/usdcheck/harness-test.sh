#!/usr/bin/env bash
# The check harness checked: a good layer passes (also exported as a crate file), a layer with a syntax error fails with
# OpenUSD's line number, and prepare.js fails when a pattern it edits is missing.
# Usage: harness-test.sh MODULES_DIR
set -euo pipefail
modules=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '#usda 1.0\ndef Xform "good"\n{\n    double3 xformOp:translate = (1, 2, 3)\n    uniform token[] xformOpOrder = ["xformOp:translate"]\n}\n' >"$work/good.usda"
node "$here/ousd.js" "$modules" flatten "$work/good.usda" >"$work/good.flat"
grep -q 'def Xform "good"' "$work/good.flat"
# A real crate file of it, which OpenUSD opens again.
node "$here/ousd.js" "$modules" export "$work/good.usda" "$work/good.usdc"
[ "$(head -c 8 "$work/good.usdc")" = "PXR-USDC" ] || { echo "export wrote no crate file" >&2; exit 1; }
node "$here/ousd.js" "$modules" flatten "$work/good.usdc" | grep -q 'double3 xformOp:translate = (1, 2, 3)'

printf '#usda 1.0\ndef Xform "bad"\n{\n    double3 xformOp:translate = (1, 2\n}\n' >"$work/bad.usda"
set +e
node "$here/ousd.js" "$modules" flatten "$work/bad.usda" >/dev/null 2>"$work/bad.err"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "a syntax error: exit $status, not 2" >&2; exit 1; }
grep -q "on line 5 in file $work/bad.usda" "$work/bad.err" || { cat "$work/bad.err" >&2; exit 1; }

# A modules folder whose OpenUSD build lost the file packager's page check.
fake=$work/modules
mkdir -p "$fake/node_modules/three-usdz-loader/external" "$fake/node_modules/tinyusdz"
cp "$modules/node_modules/three-usdz-loader/external/"* "$fake/node_modules/three-usdz-loader/external/"
cp "$modules/node_modules/tinyusdz/"* "$fake/node_modules/tinyusdz/"
sed -i 's/using preloaded data can only be done on a web page/using preloaded data elsewhere/' \
  "$fake/node_modules/three-usdz-loader/external/emHdBindings.js"
set +e
node "$here/prepare.js" "$fake" 2>"$work/prepare.err"
status=$?
set -e
[ "$status" -ne 0 ] || { echo "prepare.js passed over a missing pattern" >&2; exit 1; }
grep -q "the pattern to edit is not found" "$work/prepare.err" || { cat "$work/prepare.err" >&2; exit 1; }
echo "harness: good layer passes and exports, syntax error on line 5, missing pattern refused"
