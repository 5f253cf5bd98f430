#!/usr/bin/env bash
# Fails when a plug-in's dynamic symbol table holds a symbol of binding UNIQUE: the loader never
# unloads a library that has one (the plug-ins are compiled with -fno-gnu-unique for that).
# Usage: check-no-unique.sh PLUGIN...
set -uo pipefail
failed=0
for plugin in "$@"; do
  if ! symbols=$(readelf --dyn-syms -W "$plugin" 2>&1); then
    echo "$plugin: readelf failed: $symbols" >&2
    failed=1
    continue
  fi
  unique=$(printf '%s\n' "$symbols" | awk '$5 == "UNIQUE"')
  if [ -n "$unique" ]; then
    echo "$plugin: symbols of binding UNIQUE:" >&2
    printf '%s\n' "$unique" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$# plug-in(s): no UNIQUE binding"
exit "$failed"
