#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit and end-to-end tests, then each
# fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
QT_QPA_PLATFORM=offscreen ctest --preset default -j"$(nproc)"
scripts/package.sh --check
scripts/cross-build.sh
scripts/fuzz.sh "${KORVAN_FUZZ_SECONDS:-20}"
