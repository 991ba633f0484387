#!/usr/bin/env bash
# The long fuzzing runs: each target (all, or those named, in the order given) until 10 million
# executions or 30 minutes, whichever comes first, over its committed seeds; what it found that
# covers more is then merged into fuzz/seeds/<target> for committing. As many targets run at once
# as there are cores (FUZZ_JOBS). One line per target goes to build/fuzz/long-runs.txt. A target
# that breaks prints its log and keeps its input as build/fuzz/long/<target>-*; the others go on,
# and the script fails at the end.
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
  local name=$1 target corpus start executions line
  target=$(ls build/fuzz/fuzz/*/"$name")
  corpus="build/fuzz/long/$name"
  mkdir -p "$corpus" "fuzz/seeds/$name"
  start=$(date +%s)
  if ! "$target" -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_MAX_SECONDS" -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="build/fuzz/long/$name-" "$corpus" "fuzz/seeds/$name" \
       > "build/fuzz/long/$name.log" 2>&1; then
    tail -n 60 "build/fuzz/long/$name.log"
    echo "$name broke after $(( $(date +%s) - start )) s: the input is build/fuzz/long/$name-*" >&2
    return 1
  fi
  executions=$(grep -a 'stat::number_of_executed_units' "build/fuzz/long/$name.log" | awk '{print $2}')
  "$target" -merge=1 -rss_limit_mb=2048 "fuzz/seeds/$name" "$corpus" > "build/fuzz/long/$name.merge.log" 2>&1
  line="$name executions=$executions seconds=$(( $(date +%s) - start )) seeds=$(ls "fuzz/seeds/$name" | wc -l)"
  echo "$line" | tee -a build/fuzz/long-runs.txt
}
export -f run_long
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_long "$1"' _ {}
