#!/usr/bin/env bash
# Checks the #include "..." lines of a source tree against its LAYERS file.
#   check-layers.sh <source dir> [<LAYERS file>]   (default: <source dir>/LAYERS)
# LAYERS lists layers lowest first:
#   public <prefix>...          include prefixes every file may use (public headers, util)
#   layer <name>                starts a layer
#   <folder>                    a folder of the layer (a first-level folder of the source dir)
#   <folder>: <folder>...       ... that may also include the named folders of its own layer,
#                               each declared above it (so the folders of a layer form no cycle)
#   allow <file or folder> <include prefix>
#                               an include the layers do not allow, for the files named
#   # ...                       a comment
# A file may include its own folder, a name without a folder (its own folder or a generated
# header), the public prefixes, any folder of a lower layer and the folders its line names.
# Prints every other include as file:line with the rule it breaks and exits 1 if there is one.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 <source dir> [<LAYERS file>]" >&2
    exit 2
fi
src=${1%/}
layers=${2:-$src/LAYERS}
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }
[ -f "$layers" ] || { echo "check-layers: no file $layers" >&2; exit 2; }

# shellcheck source=layers-file.sh
source "$(dirname "${BASH_SOURCE[0]}")/layers-file.sh"
checked=0
lineNo=0

while IFS= read -r raw || [ -n "$raw" ]; do
    lineNo=$((lineNo + 1))
    line=${raw%%#*}
    read -r -a words <<<"$line" || true
    [ ${#words[@]} -eq 0 ] && continue
    layers_line folder "folders it may include" include
done <"$layers"

# Every folder that holds code has a layer.
while IFS= read -r dir; do
    folder=${dir#"$src"/}
    if [ -z "${layerOf[$folder]+x}" ]; then
        echo "$layers: folder $folder of $src is in no layer"
        errors=$((errors + 1))
    fi
done < <(find "$src" -mindepth 1 -maxdepth 1 -type d | LC_ALL=C sort)

allowed_by_exception() {
    local file=$1 inc=$2 i who
    for i in "${!allowWho[@]}"; do
        who=${allowWho[$i]}
        if { [ "$file" = "$who" ] || [[ "$file" == "$who"/* ]]; } && [[ "$inc" == "${allowWhat[$i]}"* ]]; then
            return 0
        fi
    done
    return 1
}

while IFS= read -r hit; do
    path=${hit%%:*}
    rest=${hit#*:}
    num=${rest%%:*}
    text=${rest#*:}
    inc=${text#*\"}
    inc=${inc%%\"*}
    file=${path#"$src"/}
    folder=${file%%/*}
    checked=$((checked + 1))
    [ "$folder" = "$file" ] && continue # a file at the top of the tree: no folder, no rule
    [[ "$inc" != */* ]] && continue
    target=${inc%%/*}
    [ "$target" = "$folder" ] && continue
    ok=0
    for prefix in "${publicPrefixes[@]}"; do
        [[ "$inc" == "$prefix"/* ]] && ok=1 && break
    done
    [ $ok -eq 1 ] && continue
    own=${layerOf[$folder]-}
    other=${layerOf[$target]-}
    if [ -n "$own" ] && [ -n "$other" ]; then
        if [ "$other" -lt "$own" ] || [ -n "${sameLayer["$folder $target"]+x}" ]; then
            continue
        fi
    fi
    allowed_by_exception "$file" "$inc" && continue
    if [ -z "$own" ]; then
        rule="folder $folder is in no layer"
    elif [ -z "$other" ]; then
        rule="$target is no folder of LAYERS and no public prefix"
    elif [ "$other" = "$own" ]; then
        rule="$folder may not include $target (both in layer ${layerName[$own]}; name it on the line of $folder)"
    else
        rule="$folder (layer ${layerName[$own]}) may not include $target (higher layer ${layerName[$other]})"
    fi
    echo "$src/$file:$num: #include \"$inc\": $rule"
    errors=$((errors + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.def' --include='*.inc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" | LC_ALL=C sort -t: -k1,1 -k2,2n)

if [ $errors -gt 0 ]; then
    echo "check-layers: $errors problem(s) in $src (rules: $layers)"
    exit 1
fi
echo "check-layers: $checked includes of $src follow $layers"
