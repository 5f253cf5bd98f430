# Lines that every LAYERS file shares, read for cmake/check-layers.sh and
# cmake/check-deliverables.sh (sourced by both). The caller sets `layers` (the file's path) and
# `lineNo`, and puts the line's words in `words`; it reads its own keywords before calling
# layers_line. Results: layerOf (unit -> layer number), layerName (number -> name), sameLayer
# ("unit other" -> 1 where the unit may use that unit of its own layer), publicPrefixes, and
# allowWho/allowWhat (the allow lines); errors counts the problems found.

declare -A layerOf=() layerName=() sameLayer=()
declare -a publicPrefixes=() allowWho=() allowWhat=()
errors=0
layer=-1

fail_layers() {
    echo "$layers:$lineNo: $1"
    errors=$((errors + 1))
}

# layers_line <unit> <units it may use> <verb>: reads a public, layer or allow line, or a line
# declaring a unit ("folder", "deliverable") of the current layer:
#   <unit>[: <unit>...]   the named units of its own layer it may <verb>, each declared above it
layers_line() {
    local unit=$1 plural=$2 verb=$3 key=${words[0]} name other
    case "$key" in
    public)
        publicPrefixes+=("${words[@]:1}")
        ;;
    layer)
        [ ${#words[@]} -eq 2 ] || { fail_layers "a layer line names one layer"; return; }
        layer=$((layer + 1))
        layerName[$layer]=${words[1]}
        ;;
    allow)
        [ ${#words[@]} -eq 3 ] || { fail_layers "an allow line names a file or folder and an include prefix"; return; }
        allowWho+=("${words[1]}")
        allowWhat+=("${words[2]}")
        ;;
    *)
        [ "$layer" -ge 0 ] || { fail_layers "$unit ${key%:} before the first layer line"; return; }
        name=${key%:}
        if [ -n "${layerOf[$name]+x}" ]; then
            fail_layers "$unit $name declared twice"
            return
        fi
        if [ ${#words[@]} -gt 1 ] && [ "$key" = "$name" ]; then
            fail_layers "$unit $name: a colon goes before the $plural"
        fi
        for other in "${words[@]:1}"; do
            if [ "${layerOf[$other]-}" != "$layer" ]; then
                fail_layers "$name may $verb $other only if $other is declared above it in layer ${layerName[$layer]}"
            fi
            sameLayer["$name $other"]=1
        done
        layerOf[$name]=$layer
        ;;
    esac
}
