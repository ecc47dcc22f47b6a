#!/usr/bin/env bash
# End to end through the freedesktop thumbnail service (Debian's tumbler) on
# a private D-Bus session bus: the thumbnailer installed in a staging prefix
# that the service finds through XDG_DATA_DIRS, an object queued in the
# normal and the large flavour, its thumbnails found in the cache under the
# MD5 of its URI, and a broken file refused. tumbler keeps no failure entries
# (thumbnails/fail/) of its own: it reports the failure to its client with
# the Error signal, which is what is checked for the broken file.
#   tumbler.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
. "$source/tests/thumbnailer/lib.sh"

if [ "${3:-}" = "--in-session" ]; then
  bus() { gdbus call --session --dest "$@"; }
  service=org.freedesktop.thumbnails.Thumbnailer1
  path=/org/freedesktop/thumbnails/Thumbnailer1
  "$tumblerd" >"$work/tumblerd.log" 2>&1 &
  tumbler_pid=$!
  monitor_pid=
  trap 'kill $tumbler_pid $monitor_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    bus org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$service" 2>/dev/null | grep -q true && break
    sleep 0.1
  done
  # The service sends its signals to the client that queued the job alone, so
  # they are watched as a bus monitor; line-buffered, so each is in the log
  # as it arrives.
  stdbuf -oL dbus-monitor --session "type='signal',interface='$service'" >"$work/signals.log" 2>&1 &
  monitor_pid=$!
  for _ in $(seq 100); do grep -q 'member=NameAcquired' "$work/signals.log" 2>/dev/null && break; sleep 0.1; done
  grep -q 'member=NameAcquired' "$work/signals.log" || { cat "$work/signals.log" >&2; fail "dbus-monitor did not start"; }
  # Queue(uris, mime types, flavour, scheduler, handle to unqueue) -> handle;
  # the job ends with the Finished signal of that handle.
  queue() {
    local flavour=$1 handle
    shift
    local uris="" types=""
    for uri in "$@"; do uris+="'$uri',"; types+="'image/x-lwo',"; done
    handle=$(bus "$service" --object-path "$path" --method "$service.Queue" \
             "[${uris%,}]" "[${types%,}]" "$flavour" default 0 | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
    [ -n "$handle" ] || fail "Queue gave no handle"
    for _ in $(seq 600); do
      grep -A1 'member=Finished' "$work/signals.log" | grep -q "uint32 $handle\$" && return 0
      sleep 0.1
    done
    cat "$work/signals.log" "$work/tumblerd.log" >&2
    fail "job $handle ($flavour) did not finish within a minute"
  }
  queue normal "$good_uri" "$broken_uri"
  queue large "$good_uri"
  exit 0
fi

command -v dbus-run-session >/dev/null || skip "dbus-run-session (package dbus-daemon) is not installed"
command -v gdbus >/dev/null || skip "gdbus (package libglib2.0-bin) is not installed"
command -v dbus-monitor >/dev/null || skip "dbus-monitor (package dbus-bin) is not installed"
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1 || true)
[ -n "$tumblerd" ] || skip "tumbler is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
install_staging
mkdir -p "$work/files" "$work/home" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
cp "$source/data/objects/torus.lwo" "$work/files/torus.lwo"
printf 'not an object at all\n' >"$work/files/broken.lwo"
good_uri="file://$work/files/torus.lwo"
broken_uri="file://$work/files/broken.lwo"
# Nothing of the user's session: a home, cache and data folders of the test's
# own, no display.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
  HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_DATA_DIRS="$work/prefix/share:/usr/share" \
  work="$work" tumblerd="$tumblerd" good_uri="$good_uri" broken_uri="$broken_uri" \
  timeout 180 dbus-run-session -- bash "$0" "$build" "$source" --in-session 2>"$work/session.log" ||
  { cat "$work/session.log" "$work/signals.log" "$work/tumblerd.log" >&2 2>/dev/null; fail "the session failed"; }

good=$(cache_name "$good_uri")
broken=$(cache_name "$broken_uri")
for flavour in normal:128 large:256; do
  folder=${flavour%:*} size=${flavour#*:}
  thumbnail=$work/cache/thumbnails/$folder/$good.png
  [ -f "$thumbnail" ] || { ls -R "$work/cache" >&2; cat "$work/signals.log" >&2; fail "no $folder thumbnail $thumbnail"; }
  header=$(png_header "$thumbnail")
  [ "${header% * *}" = "$size $size" ] || fail "the $folder thumbnail is '$header', not $size x $size"
  # tumbler stores the picture with the URI it stands for.
  grep -aq "Thumb::URI.$good_uri" "$thumbnail" || fail "the $folder thumbnail does not name $good_uri"
  [ ! -e "$work/cache/thumbnails/$folder/$broken.png" ] || fail "a $folder thumbnail was stored for the broken file"
done
# Ready(handle, uris) for the object, Error(handle, uris, code, message) for
# the broken file.
grep -A3 'member=Ready' "$work/signals.log" | grep -qF "string \"$good_uri\"" || fail "no Ready signal for $good_uri"
grep -A3 'member=Error' "$work/signals.log" | grep -qF "string \"$broken_uri\"" ||
  { cat "$work/signals.log" >&2; fail "no Error signal for the broken file"; }
! grep -A3 'member=Error' "$work/signals.log" | grep -qF "string \"$good_uri\"" || fail "an Error signal for $good_uri"
echo "tumbler: thumbnails in normal/ and large/ under the MD5 of the URI; the broken file refused"
