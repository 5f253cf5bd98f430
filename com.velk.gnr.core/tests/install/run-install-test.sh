#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (nothing may name the
# place it was installed to), then builds the guide's program against it as an outside project
# would, once through the CMake package and once through pkg-config, and runs both on the example
# package. Usage: run-install-test.sh <build dir> <guide .md> <rule package> <c++ compiler>
set -euo pipefail
build=$1 guide=$2 package=$3 cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/installed" > "$work/install.log"
mv "$work/installed" "$work/moved"
prefix=$work/moved

# The shared-library names carry the version; no installed library names the build tree.
lib=$(ls "$prefix"/lib/libcom.velk.gnr.core.so.*.*.*)
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" =~ ^libcom\.velk\.gnr\.core\.so\.[0-9]+\.[0-9]+$ ]] || { echo "unversioned SONAME: $soname" >&2; exit 1; }
[ -L "$prefix/lib/$soname" ] && [ -L "$prefix/lib/libcom.velk.gnr.core.so" ] || { echo "missing library links" >&2; exit 1; }
plugins=("$prefix"/lib/gnr/plugins/*.so)
[ "${#plugins[@]}" -ge 7 ] || { echo "plug-ins missing: ${plugins[*]}" >&2; exit 1; }
for f in "$lib" "${plugins[@]}"; do
  # Neither the build tree nor an empty entry (the working folder) is searched.
  runpath=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  if [[ "$runpath" == *"$(cd "$build" && pwd -P)"* || ":$runpath:" == *"::"* && -n "$runpath" ]]; then
    echo "$f searches $runpath" >&2; exit 1
  fi
  if [ "$f" != "$lib" ]; then
    readelf -d "$f" | grep -q "NEEDED.*\[$soname\]" || { echo "$f does not link $soname" >&2; exit 1; }
  fi
done

# The guide's code blocks, in order, are the program.
awk '/^```cpp$/ {on = 1; next} /^```$/ {on = 0; next} on {print}' "$guide" > "$work/guide_host.cpp"

# Through the CMake package.
cmake -S "$(dirname "$0")/consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DGUIDE_SOURCE="$work/guide_host.cpp" > "$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/cmake-build" > "$work/build.log" || { cat "$work/build.log" >&2; exit 1; }
plugin_dir=$(cat "$work/cmake-build/plugin-dir.txt")
[ "$plugin_dir" = "$prefix/lib/gnr/plugins" ] || { echo "GNR_PLUGIN_DIR is $plugin_dir" >&2; exit 1; }
"$work/cmake-build/guide_host" "$plugin_dir" "$package" "$work/out-cmake"

# Through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --variable=plugindir gnr)" -ef "$plugin_dir" ] || { echo "pkg-config plugindir is wrong" >&2; exit 1; }
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror -o "$work/guide_host_pc" "$work/guide_host.cpp" $(pkg-config --cflags --libs gnr) \
  -Wl,-rpath,"$(pkg-config --variable=libdir gnr)"
"$work/guide_host_pc" "$(pkg-config --variable=plugindir gnr)" "$package" "$work/out-pc"
