#!/usr/bin/env bash
# Installs what is missing, builds, and starts phonaria with the simulated phone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
exec build/release/app/phonaria --simulate "$@"
