#!/usr/bin/env bash
# Checks every source file's #include "..." lines, and the link edges of every target, against the
# deliverables of the tree (its LAYERS file).
#   check-deliverables.sh <root> [<LAYERS file> [<links file>]]   (default: <root>/LAYERS)
# LAYERS lists layers lowest first, as com.velk.gnr.core/src/LAYERS does, with deliverables in
# place of folders:
#   public <prefix>...                  include prefixes every file may use
#   layer <name>                        starts a layer
#   <deliverable>                       a deliverable of the layer
#   <deliverable>: <deliverable>...     ... that may also use the named deliverables of its own
#                                       layer, each declared above it
#   folder <deliverable> <path>...      its folders in the tree (the longest one holding a file
#                                       decides whose the file is)
#   tests <deliverable> <path>...       its test folders: they may also use its internals and the
#                                       test support
#   headers <deliverable> <prefix>...   the include prefixes of its interface ("gnr", "util/base")
#   internal <deliverable> <prefix>...  the include prefixes of its internal headers; <path>/*
#                                       names every folder of <path> not named by a headers or
#                                       internal line
#   targets <deliverable> <target>...   its interface targets (others are internal to the
#                                       deliverable whose folder holds their first source, or their
#                                       CMakeLists.txt)
#   support <deliverable>...            test support: every test folder may use its interface
#   inside <deliverable> <deliverable>...
#                                       it may also use the internals of the named deliverables
#   allow <file or folder> <include prefix>
#                                       an include the rules do not allow, for the files named
#   allow-link <target> <target>        a link edge the rules do not allow
#   skip <path>...                      trees that are not code of the tree (fixtures)
#   # ...                               a comment
# A deliverable uses another by including its interface headers or linking its interface targets;
# it may use any deliverable of a lower layer and those its line names. An include without a
# folder is not checked (its own folder, a generated header); "../" must stay in the deliverable.
# The links file (written by cmake/GnrLayers.cmake) holds one line per target: its name, where it
# lives relative to <root>, and the targets of the tree it links.
# Prints every other include as file:line, every other link as target -> target, with the rule
# each breaks, and every allow line that allows nothing; exits 1 if there is one.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <root> [<LAYERS file> [<links file>]]" >&2
    exit 2
fi
root=${1%/}
layers=${2:-$root/LAYERS}
links=${3:-}
[ -d "$root" ] || { echo "check-deliverables: no folder $root" >&2; exit 2; }
[ -f "$layers" ] || { echo "check-deliverables: no file $layers" >&2; exit 2; }
[ -z "$links" ] || [ -f "$links" ] || { echo "check-deliverables: no file $links" >&2; exit 2; }

# shellcheck source=layers-file.sh
source "$(dirname "${BASH_SOURCE[0]}")/layers-file.sh"
declare -A inside=() support=()
declare -A ownerOf=() kindOf=() homeOf=()
declare -a folderPaths=() folderOwners=() folderTests=() skips=()
declare -a globOwners=() globPaths=()
declare -a allowFrom=() allowTo=()
declare -A allowUsed=() allowLinkUsed=()
lineNo=0

# Deliverable named by a line: it must have been declared.
known() {
    if [ -z "${layerOf[$1]+x}" ]; then
        fail_layers "$1 is no deliverable declared above"
        return 1
    fi
}

claim() { # claim <deliverable> <prefix> <kind>
    local d=$1 prefix=${2%/} kind=$3
    if [ -n "${ownerOf[$prefix]+x}" ] && [ "${ownerOf[$prefix]}" != "$d" ]; then
        fail_layers "prefix $prefix is claimed by ${ownerOf[$prefix]} and $d"
        return
    fi
    ownerOf[$prefix]=$d
    kindOf[$prefix]=$kind
}

while IFS= read -r raw || [ -n "$raw" ]; do
    lineNo=$((lineNo + 1))
    line=${raw%%#*}
    read -r -a words <<<"$line" || true
    [ ${#words[@]} -eq 0 ] && continue
    key=${words[0]}
    case "$key" in
    skip)
        skips+=("${words[@]:1}")
        ;;
    folder | tests | headers | internal | targets | inside)
        [ ${#words[@]} -ge 3 ] || { fail_layers "a $key line names a deliverable and what it has"; continue; }
        d=${words[1]}
        known "$d" || continue
        for value in "${words[@]:2}"; do
            case "$key" in
            folder | tests)
                folderPaths+=("${value%/}")
                folderOwners+=("$d")
                [ "$key" = tests ] && folderTests+=(1) || folderTests+=(0)
                ;;
            headers) claim "$d" "$value" interface ;;
            internal)
                if [[ "$value" == */\* ]]; then
                    globOwners+=("$d")
                    globPaths+=("${value%/\*}")
                else
                    claim "$d" "$value" internal
                fi
                ;;
            targets)
                if [ -n "${homeOf[$value]+x}" ]; then
                    fail_layers "target $value is declared twice"
                fi
                homeOf[$value]=$d
                ;;
            inside)
                known "$value" && inside["$d $value"]=1
                ;;
            esac
        done
        ;;
    support)
        for value in "${words[@]:1}"; do
            known "$value" && support[$value]=1
        done
        ;;
    allow-link)
        [ ${#words[@]} -eq 3 ] || { fail_layers "an allow-link line names two targets"; continue; }
        allowFrom+=("${words[1]}")
        allowTo+=("${words[2]}")
        ;;
    *)
        layers_line deliverable "deliverables it may use" use
        ;;
    esac
done <"$layers"

# Folder names of the internal globs, but those a headers or internal line names.
for i in "${!globPaths[@]}"; do
    for dir in "$root/${globPaths[$i]}"/*/; do
        [ -d "$dir" ] || continue
        name=$(basename "$dir")
        if [ -n "${ownerOf[$name]+x}" ]; then
            continue
        fi
        ownerOf[$name]=${globOwners[$i]}
        kindOf[$name]=internal
    done
done

skipped() {
    local path=$1 s
    for s in "${skips[@]}"; do
        [ "$path" = "$s" ] || [[ "$path" == "$s"/* ]] && return 0
    done
    return 1
}

# The deliverable of a path relative to the root, and whether it is in a test folder:
# sets home and homeTest; home is empty for a path in no deliverable.
locate() {
    local path=$1 i f best=-1
    home=""
    homeTest=0
    for i in "${!folderPaths[@]}"; do
        f=${folderPaths[$i]}
        if [ "$path" = "$f" ] || [[ "$path" == "$f"/* ]]; then
            if [ ${#f} -gt $best ]; then
                best=${#f}
                home=${folderOwners[$i]}
                homeTest=${folderTests[$i]}
            fi
        fi
    done
}

# Whether deliverable $1 may use the interface of deliverable $2.
may_use() {
    [ "${layerOf[$2]}" -lt "${layerOf[$1]}" ] || [ -n "${sameLayer["$1 $2"]+x}" ]
}

allowed_include() {
    local file=$1 inc=$2 i who
    for i in "${!allowWho[@]}"; do
        who=${allowWho[$i]}
        if { [ "$file" = "$who" ] || [[ "$file" == "$who"/* ]]; } && [[ "$inc" == "${allowWhat[$i]}"* ]]; then
            allowUsed[$i]=1
            return 0
        fi
    done
    return 1
}

allowed_link() {
    local from=$1 to=$2 i
    for i in "${!allowFrom[@]}"; do
        # shellcheck disable=SC2053 # the entries are patterns
        if [[ "$from" == ${allowFrom[$i]} ]] && [[ "$to" == ${allowTo[$i]} ]]; then
            allowLinkUsed[$i]=1
            return 0
        fi
    done
    return 1
}

# The owner and kind of the longest declared prefix of an include: sets owner and kind.
owner_of() {
    local inc=$1 prefix=$1
    owner=""
    kind=""
    while :; do
        if [ -n "${ownerOf[$prefix]+x}" ]; then
            owner=${ownerOf[$prefix]}
            kind=${kindOf[$prefix]}
            return
        fi
        # No owner: 0, so that the caller reports the include (set -e would end the check silently).
        [[ "$prefix" == */* ]] || return 0
        prefix=${prefix%/*}
    done
}

# Why deliverable $1 (test code when $3 is 1) may not use the $4 part (interface or internal) of
# deliverable $2: sets rule, empty when it may.
refusal() {
    local user=$1 used=$2 test=$3 part=$4
    rule=""
    [ "$user" = "$used" ] && return
    [ -n "${inside["$user $used"]+x}" ] && return
    if [ "$part" = internal ]; then
        rule="internal to $used (no inside line of $user names it)"
        return
    fi
    may_use "$user" "$used" && return
    [ "$test" = 1 ] && [ -n "${support[$used]+x}" ] && return
    if [ "${layerOf[$used]}" = "${layerOf[$user]}" ]; then
        rule="$user may not use $used (both in layer ${layerName[${layerOf[$user]}]}; name it on the line of $user)"
    else
        rule="$user (layer ${layerName[${layerOf[$user]}]}) may not use $used (higher layer ${layerName[${layerOf[$used]}]})"
    fi
}

# Every file of code belongs to a deliverable.
declare -A fileHome=() fileTest=()
while IFS= read -r path; do
    file=${path#"$root"/}
    skipped "$file" && continue
    locate "$file"
    if [ -z "$home" ]; then
        echo "$root/$file: in no deliverable of $layers"
        errors=$((errors + 1))
        continue
    fi
    fileHome[$file]=$home
    fileTest[$file]=$homeTest
done < <(find "$root" \( -name build -o -name .git -o -name node_modules \) -prune -o -type f \
    \( -name '*.h' -o -name '*.cpp' -o -name '*.def' -o -name '*.inc' \) -print | LC_ALL=C sort)

checked=0
while IFS= read -r hit; do
    path=${hit%%:*}
    rest=${hit#*:}
    num=${rest%%:*}
    text=${rest#*:}
    inc=${text#*\"}
    inc=${inc%%\"*}
    file=${path#"$root"/}
    [ -n "${fileHome[$file]+x}" ] || continue
    d=${fileHome[$file]}
    checked=$((checked + 1))
    [[ "$inc" != */* ]] && continue
    if [[ "$inc" == ../* ]] || [[ "$inc" == ./* ]]; then
        target=$(dirname "$file")/$inc
        while [[ "$target" =~ (^|/)[^/]+/\.\./ ]]; do
            target=${target/${BASH_REMATCH[0]}/${BASH_REMATCH[1]}}
        done
        target=${target//\/.\//\/}
        locate "$target"
        [ "$home" = "$d" ] && continue
        echo "$root/$file:$num: #include \"$inc\": a relative include leaves $d"
        errors=$((errors + 1))
        continue
    fi
    ok=0
    for prefix in "${publicPrefixes[@]}"; do
        [[ "$inc" == "$prefix"/* ]] && ok=1 && break
    done
    [ $ok -eq 1 ] && continue
    owner_of "$inc"
    if [ -z "$owner" ]; then
        allowed_include "$file" "$inc" && continue
        echo "$root/$file:$num: #include \"$inc\": no deliverable declares the prefix ${inc%%/*}"
        errors=$((errors + 1))
        continue
    fi
    refusal "$d" "$owner" "${fileTest[$file]}" "$kind"
    [ -z "$rule" ] && continue
    allowed_include "$file" "$inc" && continue
    echo "$root/$file:$num: #include \"$inc\": $rule"
    errors=$((errors + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.def' --include='*.inc' \
    --exclude-dir=build --exclude-dir=.git --exclude-dir=node_modules \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root" | LC_ALL=C sort -t: -k1,1 -k2,2n)

edges=0
if [ -n "$links" ]; then
    declare -A targetHome=() targetTest=()
    # Where each target lives: its declared deliverable, else the deliverable of its location.
    while read -r target location _; do
        [ -n "$target" ] || continue
        if [ -n "${homeOf[$target]+x}" ]; then
            targetHome[$target]=${homeOf[$target]}
            targetTest[$target]=0
            continue
        fi
        locate "$location"
        if [ -z "$home" ]; then
            echo "$links: target $target ($location) is in no deliverable of $layers"
            errors=$((errors + 1))
            continue
        fi
        targetHome[$target]=$home
        targetTest[$target]=$homeTest
    done <"$links"
    while read -r target _ linked; do
        [ -n "${targetHome[$target]+x}" ] || continue
        for other in $linked; do
            [ -n "${targetHome[$other]+x}" ] || continue
            edges=$((edges + 1))
            part=internal
            [ -n "${homeOf[$other]+x}" ] && part=interface
            refusal "${targetHome[$target]}" "${targetHome[$other]}" "${targetTest[$target]}" "$part"
            [ -z "$rule" ] && continue
            allowed_link "$target" "$other" && continue
            echo "$links: $target -> $other: $rule"
            errors=$((errors + 1))
        done
    done <"$links"
    # An allow-link line of targets this build does not define (another preset's) is not unused.
    for i in "${!allowFrom[@]}"; do
        from=0 to=0
        for target in "${!targetHome[@]}"; do
            # shellcheck disable=SC2053 # the entries are patterns
            [[ "$target" == ${allowFrom[$i]} ]] && from=1
            # shellcheck disable=SC2053
            [[ "$target" == ${allowTo[$i]} ]] && to=1
        done
        if [ $from -eq 1 ] && [ $to -eq 1 ] && [ -z "${allowLinkUsed[$i]+x}" ]; then
            echo "$layers: allow-link ${allowFrom[$i]} ${allowTo[$i]} allows nothing"
            errors=$((errors + 1))
        fi
    done
fi
for i in "${!allowWho[@]}"; do
    if [ -z "${allowUsed[$i]+x}" ]; then
        echo "$layers: allow ${allowWho[$i]} ${allowWhat[$i]} allows nothing"
        errors=$((errors + 1))
    fi
done

if [ $errors -gt 0 ]; then
    echo "check-deliverables: $errors problem(s) in $root (rules: $layers)"
    exit 1
fi
echo "check-deliverables: $checked includes and $edges link edges of $root follow $layers"
