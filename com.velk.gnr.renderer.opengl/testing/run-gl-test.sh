#!/usr/bin/env bash
# Runs a GL test program (CTest's launcher of every test labelled gl, discovery included) on a
# virtual X display of its own, with Mesa's software rasteriser drawing on the calling thread, and
# LeakSanitizer told to leave the leaks inside the driver's libraries alone (lsan-gl.supp).
#   run-gl-test.sh <program> [<argument>...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LIBGL_ALWAYS_SOFTWARE=1
export LP_NUM_THREADS=0
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan-gl.supp"
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
