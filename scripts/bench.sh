#!/usr/bin/env bash
# Builds the release flavour and runs every benchmark, printing its figures: the programs
# under build/release/bench and the browser benchmarks (bench/*/*.bench.mjs, Node and
# Chromium against the release build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-npm
scripts/build.sh release
shopt -s nullglob
for b in build/release/bench/*/*_bench; do
  echo "== $(basename "$b")"
  "$b"
done
for b in bench/*/*.bench.mjs; do
  echo "== $(basename "$b" .bench.mjs)"
  PHONARIA_BUILD="$PWD/build/release" node "$b"
done
