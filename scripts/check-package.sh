#!/usr/bin/env bash
# Builds the program for /usr in build/ (the tree scripts/run-editor.sh builds
# too), makes the Debian package from it with CPack, and checks it without installing it: its file
# list and dependencies, lintian, desktop-file-validate and appstreamcli on
# what it holds; then, unpacked into a scratch root, tarvilo --version, init,
# the maps folder, the man page and the completion. Leaves the package in
# build/package/.
set -euo pipefail
source "$(dirname "$0")/common.sh"

install_packages
install_packages "${package_check_packages[@]}"

build=$repo_root/build
cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVILO_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr -DTARVILO_TESTS=OFF -DTARVILO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
version=$("$build/tarvilo" --version | awk '{print $2}')
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/package/tarvilo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 1; }
echo "package: $deb"

status=0
fail() { echo "FAIL: $*" >&2; status=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The files, exactly as listed (directories left out), links with their targets.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ *\./, ""); print }' | sort >"$scratch/files"
sed "s|@MULTIARCH@|$(dpkg-architecture -qDEB_HOST_MULTIARCH)|" "$repo_root/packaging/package-files.txt" |
    sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" || fail "the package's files are not those of packaging/package-files.txt"

# The version of --version, and dependencies computed from the binaries plus the font's package.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), program $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in fonts-liberation 'liballegro5.2 ' liballegro-dialog5.2 libc6 libzstd1; do
    [[ "$depends, " == *"$needed"* ]] || fail "Depends lacks $needed"
done

echo "--- lintian"
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" || fail "lintian reports errors"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/tarvilo.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=tarvilo --maps-folder' "$root/usr/share/applications/tarvilo.desktop" || fail "Exec is not tarvilo --maps-folder"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
grep -qF "<release version=\"$version\"" "$root"/usr/share/metainfo/*.metainfo.xml || fail "no release $version in the metadata"
for size in 16 32 48 64 128 256; do
    got=$(identify -format '%m %wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/tarvilo.png")
    [ "$got" = "PNG ${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done
man -l "$root/usr/share/man/man1/tarvilo.1.gz" 2>/dev/null | col -b | grep -qF "tarvilo $version" ||
    fail "the man page does not show $version"

# The program from the scratch root. Its font link points into the fonts
# directory of the system, which the dependency on fonts-liberation provides.
ln -s /usr/share/fonts "$root/usr/share/fonts"
[ "$("$root/usr/bin/tarvilo" --version)" = "tarvilo $version" ] || fail "tarvilo --version: $("$root/usr/bin/tarvilo" --version)"
mkdir "$scratch/work"
(cd "$scratch/work" && "$root/usr/bin/tarvilo" init) || fail "tarvilo init"
cmp -s "$scratch/work/arialbd.ttf" /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf ||
    fail "init did not copy Liberation Sans Bold as arialbd.ttf"
for name in txt88.txt tiles20.png tiles32.bmp tiles60.pcx; do
    cmp -s "$scratch/work/$name" "$root/usr/share/tarvilo/$name" || fail "init did not copy $name"
done

# The maps folder, with no display: prepared in the documents folder, then the
# editor fails to start and says so (no terminal, so it tries its box too).
home=$scratch/home
mkdir -p "$home/.config" "$home/Docs"
echo 'XDG_DOCUMENTS_DIR="$HOME/Docs"' >"$home/.config/user-dirs.dirs"
started=0
(cd / && env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR HOME="$home" \
    timeout 30 "$root/usr/bin/tarvilo" --maps-folder >"$scratch/out" 2>"$scratch/err") || started=$?
[ "$started" = 1 ] || fail "tarvilo --maps-folder with no display: status $started, expected 1: $(cat "$scratch/err")"
for name in txt88.txt arialbd.ttf tiles20.png; do
    [ -f "$home/Docs/Tarvilo/$name" ] || fail "the maps folder lacks $name"
done

# The completion offers the command words.
words=$(bash -c 'source "$1"; COMP_WORDS=(tarvilo ""); COMP_CWORD=1; _tarvilo; echo "${COMPREPLY[*]}"' _ \
    "$root/usr/share/bash-completion/completions/tarvilo")
[ "$words" = "$("$root/usr/bin/tarvilo" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p' | xargs)" ] ||
    fail "completion offers: $words"

[ $status = 0 ] && echo "package checks: ok"
exit $status
