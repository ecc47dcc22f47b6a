# Shared helpers of the end-to-end tests: a private Xvfb, fresh settings
# folders, the viewer in the background, screenshots and checks.
# Each script: source this file with "$1" = build folder, "$2" = source folder.
set -u

E2E_BUILD=$(cd "$1" && pwd)
E2E_SOURCE=$(cd "$2" && pwd)
OMBIX="$E2E_BUILD/ombix"
SAMPLE="$E2E_SOURCE/data/objects/torus_knot.lwo"

skip() { echo "SKIP: $*"; exit 77; }
fail() {
    echo "FAIL: $*"
    if [ -n "${XVFB_PID:-}" ]; then
        kill -0 "$XVFB_PID" 2>/dev/null && echo "--- the X server still runs" || echo "--- the X server has gone"
        [ -f "$E2E_TMP/xvfb.log" ] && cat "$E2E_TMP/xvfb.log"
    fi
    if [ -n "${OMBIX_OUT:-}" ] && [ -f "$OMBIX_OUT" ]; then
        echo "--- viewer output:"; cat "$OMBIX_OUT"
        echo "--- viewer errors:"; cat "$OMBIX_ERR"
    fi
    exit 1
}

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x "$OMBIX" ] || skip "$OMBIX was not built"

E2E_TMP=$(mktemp -d /tmp/ombix-e2e-XXXXXX)
XVFB_PID=
OMBIX_PID=
cleanup() {
    [ -n "$OMBIX_PID" ] && kill -KILL "$OMBIX_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$E2E_TMP"
}
trap cleanup EXIT

# Fresh settings folders: ENV: under XDG_RUNTIME_DIR, ENVARC: under XDG_CONFIG_HOME.
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
export XDG_CONFIG_HOME="$E2E_TMP/config"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
ENV_VARS="$XDG_RUNTIME_DIR/ombix/Ombix.vars"
ENVARC_VARS="$XDG_CONFIG_HOME/ombix/Ombix.vars"
# Leaks inside the X and GL libraries are not the viewer's; a sanitizer build
# must still end with the viewer's own exit code.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
# The real X11 driver, never an invisible fallback.
export SDL_VIDEODRIVER=x11
# The viewer runs without a terminal here: no failure waits on a message box
# (message_box.sh asks for one).
export OMBIX_MESSAGE_BOX=0

# start_xvfb [WxH]: a private X server on a free display number.
start_xvfb() {
    local size=${1:-1024x768}
    local fdfile="$E2E_TMP/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fdfile" >"$E2E_TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 100); do
        [ -s "$fdfile" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || skip "Xvfb did not start: $(cat "$E2E_TMP/xvfb.log")"
        sleep 0.1
    done
    [ -s "$fdfile" ] || skip "Xvfb gave no display number"
    export DISPLAY=":$(head -n1 "$fdfile")"
}

# start_ombix [args...]: the viewer in the background (working folder
# $OMBIX_CWD or the temporary folder); output in $OMBIX_OUT / $OMBIX_ERR.
RUN=0
start_ombix() {
    RUN=$((RUN + 1))
    # The X server answers before the viewer connects: under load a busy
    # server can be slow to take a new client.
    if [ -n "${XVFB_PID:-}" ]; then
        local i
        for i in $(seq 50); do
            xdpyinfo >/dev/null 2>&1 && break
            kill -0 "$XVFB_PID" 2>/dev/null || fail "the X server has gone: $(cat "$E2E_TMP/xvfb.log")"
            sleep 0.1
        done
    fi
    OMBIX_OUT="$E2E_TMP/out.$RUN"
    OMBIX_ERR="$E2E_TMP/err.$RUN"
    (cd "${OMBIX_CWD:-$E2E_TMP}" && exec "$OMBIX" "$@" </dev/null >"$OMBIX_OUT" 2>"$OMBIX_ERR") &
    OMBIX_PID=$!
}

# wait_exit [seconds]: waits for the viewer to end; sets OMBIX_RC.
wait_exit() {
    local limit=${1:-10} i
    for i in $(seq $((limit * 10))); do
        kill -0 "$OMBIX_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$OMBIX_PID" 2>/dev/null; then
        kill -KILL "$OMBIX_PID"
        wait "$OMBIX_PID" 2>/dev/null
        OMBIX_PID=
        fail "the viewer did not end within $limit s"
    fi
    wait "$OMBIX_PID"
    OMBIX_RC=$?
    OMBIX_PID=
}

# find_window NAME-REGEX [seconds]: prints the id of a visible window with
# that name, once it has had a moment to take the input focus (as a person
# would see it before typing).
find_window() {
    local name=$1 limit=${2:-15} i id
    for i in $(seq $((limit * 10))); do
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1)
        if [ -n "$id" ]; then sleep 0.5; echo "$id"; return 0; fi
        [ -n "$OMBIX_PID" ] && ! kill -0 "$OMBIX_PID" 2>/dev/null && return 1
        sleep 0.1
    done
    return 1
}

# wait_gone NAME-REGEX [seconds]: until no visible window has that name.
wait_gone() {
    local name=$1 limit=${2:-10} i
    for i in $(seq $((limit * 10))); do
        [ -z "$(xdotool search --onlyvisible --name "$name" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}

viewer_window() { find_window ' - Ombix$' "${1:-15}"; }

geometry() {  # prints WxH of a window
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: *//p'
}

shot() { import -window root "$E2E_TMP/$1.png" && echo "$E2E_TMP/$1.png"; }
# Mean brightness 0..1 of a picture.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
# Number of pixels that differ between two pictures.
pixels_differing() { compare -metric AE "$1" "$2" null: 2>&1 | sed 's/ .*//'; }

expect_not_blank() {
    local b; b=$(brightness "$1")
    awk -v b="$b" 'BEGIN { exit !(b > 0.005) }' || fail "$2: the picture is blank (mean $b)"
}
expect_differs() {
    local n; n=$(pixels_differing "$1" "$2")
    [ "${n%.*}" -gt "${3:-100}" ] 2>/dev/null || fail "$4: pictures differ in only $n pixels"
}
expect_same() {
    local n; n=$(pixels_differing "$1" "$2")
    [ "${n%.*}" -eq 0 ] 2>/dev/null || fail "$3: pictures differ in $n pixels"
}

# The end of a normal run: three statistics lines, then close_display's lines.
expect_clean_end() {
    local what=$1
    [ "$OMBIX_RC" -eq 0 ] || fail "$what: exit code $OMBIX_RC, not 0"
    local tail
    tail=$(tail -n 8 "$OMBIX_OUT")
    printf '%s\n' "$tail" | sed -n 1p | grep -Eq '^number of frames: [0-9]+$' ||
        fail "$what: no frame count before the closing lines"
    printf '%s\n' "$tail" | sed -n 2p | grep -Eq '^all time: [0-9.]+  average frametime: [0-9.]+$' ||
        fail "$what: no time line"
    printf '%s\n' "$tail" | sed -n 3p | grep -Eq '^average framerate: [0-9.]+ fps$' ||
        fail "$what: no frame-rate line"
    [ "$(printf '%s\n' "$tail" | sed -n '4,8p')" = "$(printf 'freescreenbuffers ...\nchangescreenbuffer done\ndone 0\ndone 1\ndone 2')" ] ||
        fail "$what: the closing lines are not close_display's"
}

# The fourteen lines of a vars file.
vars_text() {  # obj_style clear_style fps rotate envmap mode width height
    printf 'gammas: 1.000000 1.000000 1.000000\nrotate: %s\nobj style: %d\nclear style: %d\nfps: %d\ndots: 0\ndot lum: 25600\ndot lum in blur: 2560\ninternal c2p enabled: 0\nenvmap filename: %s\nModeID: %d\nwidth: %d\nheight: %d\n%s' \
        "$4" "$1" "$2" "$3" "$5" "$6" "$7" "$8" "*** Please don't edit this file! ***"
}

write_env_vars() {  # same arguments as vars_text
    mkdir -p -m 700 "$(dirname "$ENV_VARS")"
    vars_text "$@" >"$ENV_VARS"
}

# key_in WINDOW keys...: focus the window, then type the keys.
keys() { xdotool key --delay 60 "$@"; }
