#!/usr/bin/env bash
# Configures and builds one flavour: "release" (build/release) or "test" (build/test, ASan+UBSan).
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
# A compiler cache, when installed, makes rebuilds of other checkouts of the tree cheap. The test
# binaries' files use a precompiled header, which the cache only takes with these sloppinesses.
launcher=()
command -v ccache >/dev/null &&
  launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache" -DCMAKE_C_COMPILER_LAUNCHER=ccache)
case "$flavour" in
  release) cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONARIA_TESTS=OFF -DPHONARIA_BENCH=ON "${launcher[@]}" >/dev/null ;;
  test)    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONARIA_SANITIZE=ON "${launcher[@]}" >/dev/null ;;
  fuzz)    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPHONARIA_FUZZ=ON "${launcher[@]}" >/dev/null ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake --build "build/$flavour" -j"$(nproc)"
