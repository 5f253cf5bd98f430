#!/usr/bin/env bash
# Runs a libFuzzer harness once over every file of the given folders (a missing folder is
# skipped): no fuzzing, only the inputs. Fails when the harness reports a crash, a sanitizer
# finding, a leak, a timeout (GNR_FUZZ_TIMEOUT seconds per input, default 10) or more memory than
# GNR_FUZZ_RSS_LIMIT_MB (default 2048).
#   run-inputs.sh <harness> <folder>...
set -euo pipefail
harness=$1
shift
inputs=()
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' file; do
    inputs+=("$file")
  done < <(find "$dir" -type f ! -name 'README*' -print0 | sort -z)
done
if [ ${#inputs[@]} -eq 0 ]; then
  echo "run-inputs: no inputs for $harness"
  exit 0
fi
exec "$harness" -timeout="${GNR_FUZZ_TIMEOUT:-10}" -rss_limit_mb="${GNR_FUZZ_RSS_LIMIT_MB:-2048}" "${inputs[@]}"
