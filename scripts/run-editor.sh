#!/usr/bin/env bash
# Installs what is missing, builds the editor, prepares ./workdir (text table,
# font, sample tile-sets) and starts the editor there.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_packages
build_tree "$repo_root/build" -DTARVILO_TESTS=OFF -DTARVILO_BENCH=OFF

work="$repo_root/workdir"
mkdir -p "$work"
cp "$repo_root/assets/txt88.txt" "$work/txt88.txt"
cp /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf "$work/arialbd.ttf"
(cd "$work" && "$repo_root/build/make_tilesets")
cd "$work"
exec "$repo_root/build/tarvilo"
