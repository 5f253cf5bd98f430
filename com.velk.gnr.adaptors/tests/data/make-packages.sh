#!/usr/bin/env bash
# Makes the two checked-in rule packages with the 7-Zip command-line tool (package 7zip, command
# 7zz; p7zip-full's 7z works the same), LZMA2, solid. The tests read them as a second producer's
# output; they do not run this script.
#   documented.rpk  with a .resolvemap.xml
#   listed.rpk      the same items without it
#   encrypted-items.rpk    one item, encrypted (password "secret"), names readable
#   encrypted-headers.rpk  the same with encrypted headers
set -euo pipefail
export LC_ALL=C.UTF-8
tool=$(command -v 7zz || command -v 7z)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/items/.ws/rules" "$work/items/assets/sub"
printf 'main rule\n' > "$work/items/.ws/rules/main.srb"
printf 'non-ASCII name\n' > "$work/items/assets/straße.txt"
printf 'name with a space\n' > "$work/items/assets/my file.txt"
: > "$work/items/assets/empty.txt"

cp -r "$work/items" "$work/documented"
cat > "$work/documented/.resolvemap.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<resolvemap>
  <entry key="rules/main.srb" value=".ws/rules/main.srb"/>
  <entry key="Stra&#223;e &amp; file" value="assets/straße.txt"/>
  <entry key="spaced" value="assets/my file.txt"/>
</resolvemap>
XML

rm -f "$here/documented.rpk" "$here/listed.rpk"
(cd "$work/documented" && "$tool" a -t7z -m0=lzma2 -ms=on "$here/documented.rpk" .resolvemap.xml .ws assets -bso0 -bsp0)
(cd "$work/items" && "$tool" a -t7z -m0=lzma2 -ms=on "$here/listed.rpk" .ws assets -bso0 -bsp0)

printf 'secret text\n' > "$work/a.txt"
rm -f "$here/encrypted-items.rpk" "$here/encrypted-headers.rpk"
(cd "$work" && "$tool" a -t7z -psecret "$here/encrypted-items.rpk" a.txt -bso0 -bsp0)
(cd "$work" && "$tool" a -t7z -psecret -mhe=on "$here/encrypted-headers.rpk" a.txt -bso0 -bsp0)
