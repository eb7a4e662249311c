#!/usr/bin/env bash
# Runs the tests of a built preset (default: "default"); its log goes to build-logs/ctest-PRESET.log.
# Sanitizer reports are written to files, so that one in a child process (the program and the
# simulator started by the end-to-end tests) fails the run even when the test does not see it.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
reports="$PWD/build-logs/reports-$preset"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:print_suppressions=0:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="log_path=$reports/tsan:print_suppressions=0:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
status=0
ctest --preset "$preset" -j"$(nproc)" 2>&1 | tee "build-logs/ctest-$preset.log" || status=1
if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports ($preset):"
    cat "$reports"/*
    status=1
fi
exit "$status"
