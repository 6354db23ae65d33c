#!/usr/bin/env bash
# The test command (make test): builds the three trees and runs their suites, each suite as soon
# as its own tree is built, beside the builds it does not need:
#   - the Linux tree first; its suite runs while the sanitized and the Windows trees are built
#     behind it, the shorter build first (the Windows tree is the longer one only while Qt for
#     Windows is not in the cache yet), and each of those suites starts once its tree is there;
#   - last, with the machine to itself, the tests labelled "alone": runs killed at chosen moments,
#     a stick pulled under a run, the installed package.
# Most tests wait on a store, a window or Wine rather than compute, so each suite runs more tests
# at once than there are processors. Each report is printed once its suite has ended; the
# summaries of all come last, with when each step began and ended, so that a failure names its
# suite and its test.
#   scripts/run-tests.sh BUILD
# JOBS: parallel compile jobs, by default the number of processors.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
build=$1
jobs=${JOBS:-$(nproc)}
export JOBS=$jobs
testjobs=$((jobs * 4))
logs=$build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*

# Runs a step with its output into NAME.log (and onto the screen as well where live is set), its
# status into NAME.status and the seconds since the start at which it began and ended into
# NAME.time.
step() {
    local name=$1 began=$SECONDS status
    shift
    if [ -n "${live:-}" ]; then
        "$@" 2>&1 | tee "$logs/$name.log"
        status=${PIPESTATUS[0]}
    else
        "$@" >"$logs/$name.log" 2>&1
        status=$?
    fi
    echo "$status" >"$logs/$name.status"
    echo "$began $SECONDS" >"$logs/$name.time"
}
passed() { [ "$(cat "$logs/$1.status" 2>/dev/null)" = 0 ]; }
suite() {
    local tree=$1
    shift
    ctest --test-dir "$tree" --output-on-failure --timeout 600 "$@"
}
# Any report of the sanitizers fails its test. The store refusal that some tests preload comes
# before the sanitizer's runtime.
sanitizedSuite() {
    ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 suite "$@"
}
# Builds a tree, then starts its suite in the background.
buildAndTest() {
    case "$1" in
        sanitized)
            step build-sanitized "$here/build-tree.sh" sanitized "$build"
            passed build-sanitized \
                && step sanitized sanitizedSuite "$build/sanitized" -j "$testjobs" -LE '^alone$' &
            ;;
        windows)
            step build-windows "$here/build-tree.sh" windows "$build"
            passed build-windows && step windows suite "$build/windows" -j "$testjobs" &
            ;;
    esac
}

live=1 step build-linux "$here/build-tree.sh" linux "$build"
passed build-linux || exit 1

if "$here/windows/qt.sh" --cached; then
    behind=(windows sanitized)
else
    behind=(sanitized windows)
fi
(
    buildAndTest "${behind[0]}"
    buildAndTest "${behind[1]}"
    wait
) &
chain=$!
step linux suite "$build" -j "$testjobs" -LE '^alone$'
cat "$logs/linux.log"
wait "$chain"
for name in build-windows build-sanitized windows sanitized; do
    if [ -f "$logs/$name.log" ] && { [[ $name != build-* ]] || ! passed "$name"; }; then
        cat "$logs/$name.log"
    fi
done

# The package's build ran with the Linux suite, which its other tests need as well.
step alone-linux suite "$build" -L '^alone$' --fixture-exclude-setup tarvolin_package
cat "$logs/alone-linux.log"
if passed build-sanitized; then
    step alone-sanitized sanitizedSuite "$build/sanitized" -L '^alone$'
    cat "$logs/alone-sanitized.log"
fi

clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
echo
echo "Summaries ($jobs processors, $testjobs tests at once; minutes:seconds since the start):"
status=0
for name in build-linux build-windows build-sanitized linux windows sanitized alone-linux \
    alone-sanitized; do
    if [ ! -f "$logs/$name.time" ]; then
        echo "== $name: not run, as its tree did not build"
        status=1
        continue
    fi
    read -r began ended <"$logs/$name.time"
    if passed "$name"; then verdict=passed; else verdict=FAILED; status=1; fi
    echo "== $name: $verdict, $(clock "$began") to $(clock "$ended")"
    [[ $name == build-* ]] || sed -n '/tests passed, /,$p' "$logs/$name.log" \
        | grep -v '^Output from these tests are in\|^Use "--rerun-failed\|^$'
done
exit "$status"
