#!/usr/bin/env bash
# The long fuzzing runs: each target (all, or those named, in the order given) until 10 million
# executions or 30 minutes, whichever comes first, over its committed inputs (fuzz/seeds/<target>
# and the packed corpus fuzz/corpora/<target>.tar.xz). Then the packed corpus and what the run
# found are merged afresh, keeping only inputs that cover more than the seeds, and re-packed into
# the archive for committing; the seeds and regression-* inputs stay as they are. As many targets
# run at once as there are cores (FUZZ_JOBS). One line per target goes to build/fuzz/long-runs.txt.
# A target that breaks prints its log and keeps its input as build/fuzz/long/<target>-*; the
# others go on, and the script fails at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_RUNS=${FUZZ_RUNS:-10000000}
export FUZZ_MAX_SECONDS=${FUZZ_MAX_SECONDS:-1800}
jobs=${FUZZ_JOBS:-$(nproc)}
scripts/build.sh fuzz
names=("$@")
if [ ${#names[@]} = 0 ]; then
  for target in build/fuzz/fuzz/*/*_fuzz; do names+=("$(basename "$target")"); done
fi
mkdir -p build/fuzz/long

run_long() {
  local name=$1 target corpus packed start executions line
  target=$(ls build/fuzz/fuzz/*/"$name")
  corpus="build/fuzz/long/$name"
  packed="build/fuzz/long/$name.packed"
  rm -rf "$packed"
  mkdir -p "$corpus" "fuzz/seeds/$name"
  scripts/fuzz-corpus.sh unpack "$name" "$packed" || return 1
  start=$(date +%s)
  if ! "$target" -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_MAX_SECONDS" -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build/fuzz/long/$name-" "$corpus" "$packed" \
       "fuzz/seeds/$name" > "build/fuzz/long/$name.log" 2>&1; then
    tail -n 60 "build/fuzz/long/$name.log"
    echo "$name broke after $(( $(date +%s) - start )) s: the input is build/fuzz/long/$name-*" >&2
    return 1
  fi
  executions=$(grep -a 'stat::number_of_executed_units' "build/fuzz/long/$name.log" | awk '{print $2}')
  scripts/fuzz-corpus.sh repack "$name" "$packed" "$corpus" > /dev/null || return 1
  line="$name executions=$executions seconds=$(( $(date +%s) - start )) seeds=$(ls "fuzz/seeds/$name" | wc -l)"
  line+=" corpus=$(tar -tJf "fuzz/corpora/$name.tar.xz" | wc -l) bytes=$(stat -c %s "fuzz/corpora/$name.tar.xz")"
  echo "$line" | tee -a build/fuzz/long-runs.txt
}
export -f run_long
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_long "$1"' _ {}
