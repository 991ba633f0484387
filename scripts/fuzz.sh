#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds over its
# committed inputs, as many at once as there are cores: the plain seeds and regression-* inputs of
# fuzz/seeds/<target>, and its packed corpus fuzz/corpora/<target>.tar.xz unpacked into
# build/fuzz/corpus/<target>, where the run also keeps what it finds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scripts/build.sh fuzz
shopt -s nullglob
targets=(build/fuzz/fuzz/*/*_fuzz)
if [ ${#targets[@]} = 0 ]; then
  echo "no fuzz targets yet"
  exit 0
fi
mkdir -p build/fuzz/logs

run_one() {
  local target=$1 seconds=$2
  local name corpus seeds=()
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  if ! scripts/fuzz-corpus.sh unpack "$name" "$corpus" 2> "build/fuzz/logs/$name.log"; then
    echo "== $name FAILED: fuzz/corpora/$name.tar.xz does not unpack"
    cat "build/fuzz/logs/$name.log"
    return 1
  fi
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  if "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="build/fuzz/logs/$name-" "$corpus" "${seeds[@]}" > "build/fuzz/logs/$name.log" 2>&1; then
    echo "== $name ($seconds s): $(grep -a '^#[0-9]' "build/fuzz/logs/$name.log" | tail -n 1 | cut -c1-100)"
  else
    echo "== $name FAILED; its log follows"
    tail -n 60 "build/fuzz/logs/$name.log"
    return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$1" "$2"' _ {} "$seconds"
