#!/usr/bin/env bash
# The fast loop behind `make check`: the generated GL lists are current, the sources are formatted,
# each folder includes and links only the folders it builds on (and only platform/ includes system
# window and GL headers), and the unit tests pass on an incremental build. Every step runs; the run fails when any did, naming which.
# Usage: scripts/check.sh BUILD_DIR JOBS
set -uo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${2:-2}"
failed=()

step() {
    local name="$1"
    shift
    local start=$SECONDS
    echo "check: $name"
    if "$@"; then
        echo "check: $name passed ($((SECONDS - start)) s)"
    else
        echo "check: $name FAILED ($((SECONDS - start)) s)"
        failed+=("$name")
    fi
}

# Generated files start with a "clang-format off" line, so they pass as written.
format_dry_run() {
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

unit_tests() {
    cmake --build "$build" -j "$jobs" >"$build/check-build.log" 2>&1 ||
        { tail -n 40 "$build/check-build.log"; return 1; }
    ctest --test-dir "$build" -L unit --output-on-failure --no-tests=error -j "$jobs"
}

step "GL lists (gl/gen/generate.py --check)" python3 gl/gen/generate.py --check
step "format (clang-format --dry-run)" format_dry_run
step "layers: includes, links, system headers (scripts/layers.py)" python3 scripts/layers.py
step "unit tests (ctest -L unit)" unit_tests

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "check: failed: $(IFS=';'; echo "${failed[*]}")"
    exit 1
fi
echo "check: all passed"
