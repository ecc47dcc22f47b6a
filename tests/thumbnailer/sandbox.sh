#!/usr/bin/env bash
# The thumbnailer as a file manager's sandbox runs it (GNOME's runs each
# thumbnailer in bubblewrap): the system folders and the installation
# read-only, a private /tmp, no network, no display, nothing of the
# environment, only the input file readable and the output folder writable.
# A sample object and an OBJ mesh give their thumbnails; a broken file gives
# one line, a non-zero exit and no output.
#   sandbox.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
. "$source/tests/thumbnailer/lib.sh"
command -v bwrap >/dev/null || skip "bubblewrap is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install_staging
mkdir -p "$work/in" "$work/out"
cp "$source/data/objects/torus_knot.lwo" "$work/in/knot.lwo"
printf 'FORM\0\0\0\4LWO2' >"$work/in/new.lwo"
printf 'not an object\n' >"$work/in/broken.lwo"
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n' >"$work/in/tetra.obj"

# In the sandbox: $1 input, $2 output.
sandboxed() {
  local args=(--ro-bind /usr /usr --ro-bind-try /etc/ld.so.cache /etc/ld.so.cache)
  local link
  for link in bin lib lib64 sbin; do
    if [ -L "/$link" ]; then args+=(--symlink "$(readlink "/$link")" "/$link");
    elif [ -d "/$link" ]; then args+=(--ro-bind "/$link" "/$link"); fi
  done
  args+=(--proc /proc --dev /dev --tmpfs /tmp
         --ro-bind "$work/prefix" "$work/prefix"
         --ro-bind "$1" "$1" --bind "$work/out" "$work/out"
         --unshare-all --die-with-parent --new-session --clearenv
         --setenv PATH /usr/bin --setenv HOME /tmp --chdir /)
  bwrap "${args[@]}" "$work/prefix/bin/ombix-render" --thumbnail 256 "$1" "$2"
}

# Whether the sandbox itself works here (a kernel or container may refuse
# its namespaces): that is no fault of ours.
if ! bwrap --ro-bind /usr /usr --symlink usr/lib /lib --symlink usr/lib64 /lib64 --proc /proc --dev /dev \
     --unshare-all /usr/bin/true 2>"$work/bwrap.log"; then
  skip "bubblewrap cannot make a sandbox here: $(head -1 "$work/bwrap.log")"
fi

sandboxed "$work/in/knot.lwo" "$work/out/knot.png" 2>"$work/err" ||
  { cat "$work/err" >&2; fail "the thumbnailer failed in the sandbox"; }
[ ! -s "$work/err" ] || { cat "$work/err" >&2; fail "the thumbnailer printed on standard error"; }
header=$(png_header "$work/out/knot.png")
[ "$header" = "256 256 8 6" ] || fail "the thumbnail is '$header', not a 256 x 256 RGBA PNG"
# A mesh of another format, through the import, in the sandbox as well.
sandboxed "$work/in/tetra.obj" "$work/out/tetra.png" 2>"$work/err" ||
  { cat "$work/err" >&2; fail "the thumbnailer failed on an OBJ mesh in the sandbox"; }
[ "$(png_header "$work/out/tetra.png")" = "256 256 8 6" ] || fail "no thumbnail of the OBJ mesh"

for broken in broken new; do
  if sandboxed "$work/in/$broken.lwo" "$work/out/$broken.png" 2>"$work/err"; then
    fail "$broken.lwo gave exit code 0"
  fi
  [ "$(wc -l <"$work/err")" -eq 1 ] || { cat "$work/err" >&2; fail "$broken.lwo: not one line on standard error"; }
  grep -q "^ombix-render: .*$broken.lwo" "$work/err" || { cat "$work/err" >&2; fail "$broken.lwo: the line does not name it"; }
  [ ! -e "$work/out/$broken.png" ] || fail "$broken.lwo left an output file"
done
[ "$(ls -A "$work/out" | tr '\n' ' ')" = "knot.png tetra.png " ] || fail "the output folder holds more than the thumbnail: $(ls -A "$work/out")"
echo "sandbox: the thumbnailer works in bubblewrap without display, network or environment"
