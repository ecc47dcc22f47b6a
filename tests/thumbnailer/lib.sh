# Shared by the thumbnailer tests: a staging installation, and what a PNG
# holds. Sourced with build and source set.

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Installs the build into $work/prefix (a real installation, without DESTDIR,
# so the thumbnailer entry names $work/prefix/bin/ombix-render).
install_staging() {
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install into $work/prefix failed"; }
  [ -f "$work/prefix/share/thumbnailers/ombix.thumbnailer" ] || fail "no thumbnailer entry was installed"
}

# Width, height, bit depth and colour type of a PNG file: "W H DEPTH TYPE".
png_header() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N10 "$1"))
  [ ${#bytes[@]} -eq 10 ] || { echo "not a png"; return; }
  echo "$(( (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3] ))" \
       "$(( (bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7] ))" "${bytes[8]}" "${bytes[9]}"
}

# The thumbnail cache's name of a file: the MD5 of its URI.
cache_name() { printf '%s' "$1" | md5sum | cut -d' ' -f1; }
