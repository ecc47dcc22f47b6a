#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed programs:
# the viewer's --version, and ombix-render on an installed sample with the
# installed texture (found through the installed data folder).
#   install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/ombix-test
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
root=$stage$prefix
for file in bin/ombix bin/ombix-render bin/ombix-gallery bin/mesh2lwob share/ombix/Ombix_envmap.chunky \
            share/ombix/objects/torus_knot.lwo share/man/man1/ombix.1 share/man/man1/ombix-render.1 \
            share/man/man1/mesh2lwob.1 share/man/man1/ombix-gallery.1 share/applications/ombix.desktop share/mime/packages/ombix-lwo.xml \
            share/icons/hicolor/128x128/apps/ombix.png share/thumbnailers/ombix.thumbnailer; do
  [ -e "$root/$file" ] || { echo "install: $file is missing" >&2; exit 1; }
done
version=$("$root/bin/ombix" --version)
[ "$version" = "ombix (Ombix) 1.0" ] || { echo "install: ombix --version said '$version'" >&2; exit 1; }
# From a folder without the texture: the installed data folder provides it.
cd "$stage"
"$root/bin/ombix-render" "$root/share/ombix/objects/cube.lwo" --out "$stage/cube.png" 2>"$stage/err" ||
  { echo "install: the installed ombix-render failed:" >&2; cat "$stage/err" >&2; exit 1; }
[ -s "$stage/cube.png" ] || { echo "install: no image was written" >&2; exit 1; }
grep -q '^MimeType=image/x-lwo;' "$root/share/applications/ombix.desktop"
# The man page names the data folder of this prefix.
grep -qx ".I $prefix/share/ombix/" "$root/share/man/man1/ombix.1" ||
  { echo "install: ombix.1 does not name $prefix/share/ombix/" >&2; exit 1; }
# The thumbnailer entry names the installed ombix-render in its thumbnail mode.
thumbnailer=$root/share/thumbnailers/ombix.thumbnailer
grep -qx "TryExec=$prefix/bin/ombix-render" "$thumbnailer"
grep -qx "Exec=$prefix/bin/ombix-render --thumbnail %s %i %o" "$thumbnailer"
grep -qx 'MimeType=image/x-lwo;' "$thumbnailer"
"$root/bin/ombix-render" --thumbnail 128 "$root/share/ombix/objects/cube.lwo" "$stage/thumb.png" ||
  { echo "install: the installed thumbnailer failed" >&2; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/share/applications/ombix.desktop"; fi
if command -v xmllint >/dev/null; then xmllint --noout "$root/share/mime/packages/ombix-lwo.xml"; fi
# Installed for real (no DESTDIR) into a prefix of its own, the desktop's MIME
# database knows .lwo files and opens them with the viewer.
if command -v xdg-mime >/dev/null && command -v update-mime-database >/dev/null; then
  cmake --install "$build" --prefix "$stage/real" >/dev/null 2>&1
  cp "$root/share/ombix/objects/cube.lwo" "$stage/model.lwo"
  export XDG_DATA_DIRS=$stage/real/share:/usr/share XDG_DATA_HOME=$stage/home XDG_CONFIG_HOME=$stage/config
  type=$(xdg-mime query filetype "$stage/model.lwo" 2>/dev/null)
  [ "$type" = "image/x-lwo" ] || { echo "install: model.lwo is '$type', not image/x-lwo" >&2; exit 1; }
  handler=$(xdg-mime query default image/x-lwo 2>/dev/null)
  [ "$handler" = "ombix.desktop" ] || { echo "install: image/x-lwo opens with '$handler'" >&2; exit 1; }
fi
# make install passes PREFIX and DESTDIR whole, blanks and all (the build
# itself is the one above, so it is not made again).
src=$(cd "$(dirname "$0")/../.." && pwd)
odd_stage="$stage/stage echo" odd_prefix="/opt/ombix test"
make -s -C "$src" -o build install BUILD="$build" PREFIX="$odd_prefix" DESTDIR="$odd_stage" >/dev/null
[ -x "$odd_stage$odd_prefix/bin/ombix" ] ||
  { echo "install: make install with DESTDIR='$odd_stage' PREFIX='$odd_prefix' installed nothing there" >&2; exit 1; }
# And a new build tree takes such a PREFIX whole as the installed data folder.
make -s -C "$src" -o deps configure BUILD="$stage/tree with blank" PREFIX="$odd_prefix" >/dev/null
grep -qx "CMAKE_INSTALL_PREFIX:PATH=$odd_prefix" "$stage/tree with blank/CMakeCache.txt" ||
  { echo "install: make configure did not take PREFIX='$odd_prefix' whole" >&2; exit 1; }
echo "install: the installed viewer and ombix-render work from $prefix"
