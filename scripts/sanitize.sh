#!/usr/bin/env bash
# Runs the test suite once more under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# tests whose code crosses threads (CTest label "threads") under ThreadSanitizer. Each run has
# its own build folder and builds only the test programs. Needs the packages of scripts/setup.sh.
#   bash scripts/sanitize.sh [asan|tsan]...   (both when none is named)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
supp=$top/tests/sanitizers
export KELVORA_LOCAL_IP=127.0.0.1
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
jobs=$(nproc)
runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(asan tsan)

for run in "${runs[@]}"; do
    case $run in
    asan)
        sanitizers="address,undefined"
        label=""
        asan="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
        export ASAN_OPTIONS=$asan
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
        ;;
    tsan)
        sanitizers="thread"
        label="threads"
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"
        ;;
    *)
        echo "sanitize: unknown run '$run' (asan or tsan)" >&2
        exit 2
        ;;
    esac
    dir=$top/build-$run
    start=$SECONDS
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # -O1 and line tables: quick to build, fast enough to run, and stack traces with lines.
    # Warnings are not errors here: the plain build holds that line, and GCC's flow analysis
    # under the instrumentation reports values as maybe uninitialised that are not.
    cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DKELVORA_WERROR=OFF -DKELVORA_SANITIZE="$sanitizers" >/dev/null
    # The test programs carrying the label (all of them for ASan), and the program itself,
    # which the start-up tests run.
    targets=(kelvora kelvora-datagen)
    while read -r t; do targets+=("$t"); done < <(
        cd "$top/tests" && grep -rhoz "kelvora_add_test([^)]*)" --include=CMakeLists.txt . |
            tr '\0' '\n' | tr -s ' \n' ' ' | sed 's/kelvora_add_test(/\n/g' |
            { if [ -n "$label" ]; then grep -w THREADS; else cat; fi; } |
            awk '$1 ~ /^test_/ {print $1}')
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
    echo "sanitize: $run build took $((SECONDS - start)) s"
    start=$SECONDS
    args=(--output-on-failure -j "$jobs")
    if [ -n "$label" ]; then
        (cd "$dir" && ctest "${args[@]}" -L "$label")
    else
        (cd "$dir" && ctest "${args[@]}" -LE webengine)
        # The embedded browser's engine (Chromium inside Qt WebEngine, not built with the
        # sanitizer) frees some of its own objects through a base type of another size, which
        # AddressSanitizer's new/delete size check reports from inside that library. The check
        # is off only for the tests that load pages, and the engine's own leaks are listed in a
        # file of their own; every other check stays on.
        (cd "$dir" && ASAN_OPTIONS="$asan:new_delete_type_mismatch=0" \
            LSAN_OPTIONS="suppressions=$supp/lsan-webengine.supp:print_suppressions=0" \
            ctest "${args[@]}" -L webengine)
    fi
    echo "sanitize: $run tests took $((SECONDS - start)) s"
done
