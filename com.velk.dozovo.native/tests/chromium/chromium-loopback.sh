#!/bin/sh
# The tests' Chromium: every host name but other.test (mapped to 127.0.0.1) resolves to nothing.
exec /usr/lib/chromium/chromium '--host-resolver-rules=MAP other.test 127.0.0.1, MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' "$@"
