#!/usr/bin/env bash
# The test command (make test): builds the three trees and runs their suites, each suite as soon
# as its own tree is built, beside the builds it does not need:
#   - the Linux tree first; its suite runs while the Windows tree and then the sanitized tree are
#     built behind it, and each of those suites starts once its tree is there;
#   - last, with the machine to itself, the tests labelled "alone": runs killed at chosen moments,
#     a stick pulled under a run, the installed package.
# Most tests wait on a store, a window or Wine rather than compute, so each suite runs more tests
# at once than there are processors. Each suite's report is printed once it has ended, and the
# summaries of all come last, so that a failure names its suite and its test.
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

# ctest over one tree, with the variables in environment; its report into the log named, its
# status into NAME.status.
environment=()
suite() {
    local name=$1 tree=$2
    shift 2
    env "${environment[@]}" ctest --test-dir "$tree" --output-on-failure --timeout 600 "$@" \
        >"$logs/$name.log" 2>&1
    echo $? >"$logs/$name.status"
}
# Any report of the sanitizers fails its test. The store refusal that some tests preload comes
# before the sanitizer's runtime.
sanitizedSuite() {
    local environment=(ASAN_OPTIONS=verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1)
    suite "$@"
}

"$here/build-tree.sh" linux "$build" || exit 1

# Behind the Linux suite: the Windows tree, its suite, the sanitized tree, its suite.
(
    if "$here/build-tree.sh" windows "$build" >"$logs/build-windows.log" 2>&1; then
        suite windows "$build/windows" -j "$testjobs" &
    else
        echo 1 >"$logs/build-windows.status"
    fi
    if "$here/build-tree.sh" sanitized "$build" >"$logs/build-sanitized.log" 2>&1; then
        sanitizedSuite sanitized "$build/sanitized" -j "$testjobs" -LE '^alone$'
    else
        echo 1 >"$logs/build-sanitized.status"
    fi
    wait
) &
behind=$!

suite linux "$build" -j "$testjobs" -LE '^alone$'
cat "$logs/linux.log"
wait "$behind"
for name in build-windows build-sanitized; do
    [ -f "$logs/$name.status" ] && cat "$logs/$name.log"
done
for name in windows sanitized; do
    [ -f "$logs/$name.log" ] && cat "$logs/$name.log"
done

# The package's build ran with the Linux suite, which its other tests need as well.
suite alone-linux "$build" -L '^alone$' --fixture-exclude-setup tarvolin_package
cat "$logs/alone-linux.log"
if [ -f "$logs/sanitized.status" ]; then
    sanitizedSuite alone-sanitized "$build/sanitized" -L '^alone$'
    cat "$logs/alone-sanitized.log"
fi

echo
echo "Summaries:"
status=0
for name in linux windows sanitized alone-linux alone-sanitized; do
    if [ ! -f "$logs/$name.status" ]; then
        echo "== $name: not run, its tree did not build"
        status=1
        continue
    fi
    echo "== $name"
    sed -n '/tests passed, /,$p' "$logs/$name.log" | grep -v '^Output from these tests are in\|^Use "--rerun-failed'
    [ "$(cat "$logs/$name.status")" = 0 ] || status=1
done
exit "$status"
