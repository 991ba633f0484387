#!/usr/bin/env bash
# Runs every row of the fault matrix as a process of its own, several at once (a row mostly
# waits for the link's time-outs), then prints each row's cells and the whole matrix.
# Usage: run_matrix.sh FAULT_MATRIX_TEST [PARALLEL]
set -uo pipefail
binary=$1
parallel=${2:-8}
out=$(mktemp -d /tmp/fault-matrix-run-XXXXXX)
trap 'rm -rf "$out"' EXIT
matrix_dir="${PHONARIA_BINARY_DIR:-$(dirname "$binary")/../..}"
rm -rf "$matrix_dir/fault_matrix" "$matrix_dir/fault_matrix.txt"
# "Operations/FaultMatrix." then "  Name  # GetParam() = N" lines.
"$binary" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}' > "$out/rows"
start=$(date +%s)
xargs -P "$parallel" -I{} sh -c '"$1" --gtest_filter="$2" > "$3/$(echo "$2" | tr / _).log" 2>&1 || echo "$2" >> "$3/failed"' \
  _ "$binary" {} "$out" < "$out/rows"
for log in "$out"/*.log; do
  if grep -q "FAILED\|ERROR: AddressSanitizer\|runtime error" "$log"; then cat "$log"; fi
done
# The rows ran side by side: the matrix is put together once they all ended.
parts="$matrix_dir/fault_matrix"
{
  cat "$parts/header" "$parts"/*.line
  printf '\nCells (what the user was told, seconds):\n'
  cat "$parts"/*.cells
} > "$matrix_dir/fault_matrix.txt"
echo
cat "$matrix_dir/fault_matrix.txt"
echo
echo "$(wc -l < "$out/rows") rows in $(( $(date +%s) - start )) s, $parallel at a time"
if [ -s "$out/failed" ]; then
  echo "failed rows:"; cat "$out/failed"
  exit 1
fi
