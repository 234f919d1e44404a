# Shared by the scripts: the Debian packages the project needs, and the build.
# shellcheck shell=bash

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(g++ cmake make pkg-config
          liballegro5-dev liballegro-image5-dev liballegro-ttf5-dev
          fonts-liberation libgl1-mesa-dri libx11-dev libxtst-dev  # libxtst: the zoom bench's key probe
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xdotool x11-utils imagemagick clang-format procps bc
          libcli11-dev libpugixml-dev nlohmann-json3-dev zlib1g-dev libzstd-dev libpng-dev
          tiled   # tiled: the peer tools tmxrasterizer and tiled --export-map for the command-line tests
          git     # tarvilo diff as git's diff driver, tested against real git
          liballegro-dialog5-dev  # the box that shows a start-up failure
          help2man librsvg2-bin   # the man page and the icons, made at build time
          man-db bsdextrautils xdg-user-dirs  # man and col for the man page's test, xdg-user-dir for the maps folder's
          clang  # the fuzz targets (libFuzzer), scripts/run-fuzz.sh
          time)  # /usr/bin/time: the hostile inputs' time and memory (bench/hostile_bench.sh)

# What scripts/check-package.sh needs beside them to build and check the Debian package.
package_check_packages=(dpkg-dev fakeroot lintian desktop-file-utils appstream)

# install_packages [PACKAGE...]: installs whatever of the packages (by default
# the list above) is missing (apt-get, as root or through sudo).
install_packages() {
    local missing=() wanted=("$@")
    [ $# -eq 0 ] && wanted=("${packages[@]}")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_tree DIR [cmake options...]: configures and builds the project in DIR.
build_tree() {
    local dir=$1; shift
    cmake -S "$repo_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVILO_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

# build_model_alone DIR: the display-free model library and its tests, with
# pkg-config pointed at nothing, so that any use of Allegro fails the build.
build_model_alone() {
    local dir=$1
    PKG_CONFIG_LIBDIR=/nonexistent cmake -S "$repo_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVILO_WERROR=ON -DTARVILO_MODEL_ONLY=ON -DTARVILO_BENCH=OFF >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

# Every C++ file git knows, checked against .clang-format.
check_format() {
    local bad
    bad=$(cd "$repo_root" && git ls-files '*.cpp' '*.h' | while read -r f; do
        clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done)
    [ -z "$bad" ] && return 0
    echo "Not formatted as .clang-format says (run clang-format -i on them):" >&2
    echo "$bad" >&2
    return 1
}

# start_xvfb FILE: starts a virtual X server on a display number that the
# server picks itself, so that servers started at the same moment never try
# the same one. Waits until it takes connections (it then writes its number
# to FILE) and sets DISPLAY and xvfb_pid.
# -noreset: by default an X server resets itself whenever its last client
# disconnects, and a client whose connection is still being set up at that
# moment is dropped, so its XOpenDisplay fails (the editor then reports that it
# cannot install the mouse). Tests connect and disconnect all the time (xdotool
# looking for the window while the editor starts, frame tests running side by
# side), so a resetting server fails them now and then.
start_xvfb() {
    local number_file=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [ "$(wc -l <"$number_file")" -ge 1 ]; then
            export DISPLAY=":$(head -n1 "$number_file")"
            return 0
        fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "cannot start Xvfb" >&2
    return 1
}
