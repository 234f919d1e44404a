#!/usr/bin/env bash
# Installs what is missing, checks the format, then builds and runs every test
# in an AddressSanitizer + UndefinedBehaviorSanitizer build, warnings as
# errors. The model library is also built and tested alone, with no Allegro to
# be found. (The plain build, made for /usr, is built and checked with the
# Debian package by scripts/check-package.sh.) Starts a virtual X display when
# none is set, and stops it afterwards.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_packages

xvfb_pid=
stop_xvfb() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_xvfb EXIT
if [ -z "${DISPLAY:-}" ]; then
    display_number=$(mktemp)
    start_xvfb "$display_number"
    rm -f "$display_number"
fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$repo_root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
check_format || status=1
build_model_alone "$repo_root/build-model" && (cd "$repo_root/build-model" && ctest --output-on-failure) || status=1
# One test more than there are processors: the end-to-end tests spend most of
# their time waiting on the editor.
build_tree "$repo_root/build-sanitize" -DTARVILO_SANITIZE=ON -DTARVILO_BENCH=OFF &&
    (cd "$repo_root/build-sanitize" && ctest -j "$(( $(nproc) + 1 ))" --output-on-failure) || status=1
exit $status
