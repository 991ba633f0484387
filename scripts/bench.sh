#!/usr/bin/env bash
# Builds the release flavour and runs every benchmark, printing its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-npm
scripts/build.sh release
shopt -s nullglob
for b in build/release/bench/*/*_bench; do
  echo "== $(basename "$b")"
  "$b"
done
