#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time:
#   scripts/fuzz.sh [SECONDS [TARGET...]]     (default: 20 s, every target)
# A target's dictionary and seed folders come from build-fuzz/fuzz/<target>.args; the inputs it
# finds are kept in build-fuzz/corpus/<target>, crashes in build-fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift $(($# > 0 ? 1 : 0))
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target korvan_fuzzers -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for target in build-fuzz/fuzz/*; do
        [ -f "$target" ] && [ -x "$target" ] && targets+=("$(basename "$target")")
    done
fi
mkdir -p build-fuzz/artifacts build-logs
for name in "${targets[@]}"; do
    target="build-fuzz/fuzz/$name"
    corpus="build-fuzz/corpus/$name"
    log="build-logs/fuzz-$name.log"
    mkdir -p "$corpus"
    extra=()
    [ -f "$target.args" ] && mapfile -t extra <"$target.args"
    echo "fuzzing $name for ${seconds}s"
    # One input running longer than a minute is a hang and fails the run like a crash.
    if ! "$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" "${extra[@]}" >"$log" 2>&1; then
        cat "$log"
        echo "fuzzing $name failed (log: $log)"
        exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec)' \
        "$log" | sed 's/^/  /' || true
done
