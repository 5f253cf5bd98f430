#!/bin/sh
# The tests' Chromium: every host name but other.test (mapped to 127.0.0.1) resolves to nothing.
# A sanitizer runtime preloaded into the tests' VM stays out of it.
exec env -u LD_PRELOAD /usr/lib/chromium/chromium \
  '--host-resolver-rules=MAP other.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' "$@"
