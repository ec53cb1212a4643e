# tests/gui/lib.sh: what the GUI test scripts share. A script is run as
#   bash test_NAME.sh ORVALIS_BINARY OUTDIR SOURCEDIR
# and re-runs itself under a virtual X server (xvfb-run) when no display is set up yet.
# Source it first thing:  . "$(dirname "$0")/lib.sh" "$@"
set -u

ORVALIS=$1
OUTROOT=$2
SRCDIR=$3
TEST_NAME=$(basename "$0" .sh)
OUT="$OUTROOT/$TEST_NAME"
GUI_FAILURES=0

if [ -z "${ORVALIS_GUI_UNDER_XVFB:-}" ]; then
    for tool in xvfb-run xdotool import convert; do
        command -v "$tool" > /dev/null || { echo "SKIP: $tool missing"; exit 0; }
    done
    export ORVALIS_GUI_UNDER_XVFB=1
    exec timeout 150 xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi

rm -rf "$OUT"
mkdir -p "$OUT"
export ASAN_OPTIONS=detect_leaks=0
# The scripts place their clicks at the fixed start scale (37 pixels to the Angstrom); a test
# of the fitted view sets ORVALIS_FIT=1 itself.
export ORVALIS_FIT=0
# What the program keeps for its user (the recent files) stays in the test's own directory.
export XDG_CONFIG_HOME="$OUT/config"
export ORVALIS_ECHO_LOG=1
unset ORVALIS_PID

fail() {
    echo "FAIL: $*"
    GUI_FAILURES=$((GUI_FAILURES + 1))
}

pass() { echo "ok: $*"; }

# matches VALUE REGEX: whether the value matches the extended regular expression.
matches() { [[ $1 =~ $2 ]]; }

# check DESCRIPTION COMMAND...: runs the command, records a failure when it fails.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# start_orvalis AUTOEXIT_MS [ARGS...]: starts the program in the background in $OUT; its
# standard output goes to $OUT/stdout, its error stream to $OUT/stderr.
start_orvalis() {
    local autoexit=$1
    shift
    (cd "$OUT" && ORVALIS_AUTOEXIT_MS=$autoexit exec "$ORVALIS" "$@" > stdout 2> stderr) &
    ORVALIS_PID=$!
}

# wait_window TITLE: prints the X window id of the window with exactly this title.
wait_window() {
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1)
    [ -n "$id" ] || return 1
    echo "$id"
}

# geometry WINDOW_ID: prints "WIDTHxHEIGHT+X+Y" of the window on the screen (exact without a
# window manager).
geometry() {
    xdotool getwindowgeometry "$1" | awk '
        /Position:/ {split($2, p, ","); x = p[1]; y = p[2]}
        /Geometry:/ {g = $2}
        END {printf "%s+%s+%s\n", g, x, y}'
}

# wait_log TEXT [SECONDS]: waits until the program has logged exactly this line.
wait_log() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 10; i++)); do
        grep -qxF "log: $text" "$OUT/stdout" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}

# wait_exit [SECONDS]: waits for the program to end and sets ORVALIS_STATUS to its exit status
# (124 when it had to be killed). Call it directly, not in $(...): only this shell can wait.
wait_exit() {
    local limit=${1:-20} i
    ORVALIS_STATUS=124
    for ((i = 0; i < limit * 10; i++)); do
        if ! kill -0 "$ORVALIS_PID" 2> /dev/null; then
            wait "$ORVALIS_PID"
            ORVALIS_STATUS=$?
            return 0
        fi
        sleep 0.1
    done
    kill "$ORVALIS_PID" 2> /dev/null
    wait "$ORVALIS_PID" 2> /dev/null
    return 1
}

# screenshot NAME: the whole screen as $OUT/NAME.png.
screenshot() { import -window root "$OUT/$1.png"; }

# pixel IMAGE X Y: prints the colour at a screen position as "R,G,B" (0-255).
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# dark_pixels IMAGE WxH+X+Y: number of pixels darker than mid grey in the region (text).
dark_pixels() {
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 40% -negate -format "%[fx:int(mean*w*h+0.5)]" info:
}

# click WINDOW_ID X Y: a left click at a position inside the window, press and release apart.
click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.1
}

# clicks WINDOW_ID X Y N: N left clicks at one position, each press and release apart.
clicks() {
    local i
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    for ((i = 0; i < $4; i++)); do
        xdotool mousedown 1
        sleep 0.04
        xdotool mouseup 1
        sleep 0.04
    done
    sleep 0.2
}

finish() {
    if [ -n "${ORVALIS_PID:-}" ] && kill -0 "$ORVALIS_PID" 2> /dev/null; then
        kill "$ORVALIS_PID" 2> /dev/null
    fi
    if [ "$GUI_FAILURES" -ne 0 ]; then
        echo "$TEST_NAME: $GUI_FAILURES check(s) failed; output in $OUT"
        for f in stdout stderr; do
            [ -s "$OUT/$f" ] && { echo "--- $f"; tail -n 30 "$OUT/$f"; }
        done
        exit 1
    fi
    echo "$TEST_NAME: passed"
    exit 0
}

# control_at TITLE NAME [N] [DX]: prints "X Y", the middle of the N-th control (from 1) called
# NAME in the latest layout the window TITLE printed (the program runs with
# ORVALIS_GLUI_GEOMETRY=1); DX moves the point right of the control's left edge instead of
# its middle (negative: left of its right edge).
control_at() {
    local title=$1 name=$2 n=${3:-1} dx=${4:-}
    awk -v t="$title" -v c="$name" -v n="$n" -v dx="$dx" '
        $0 == "glui-layout: " t { k = 0; found = ""; next }
        index($0, "glui-rect: " t "|" c "|") == 1 {
            k++
            if (k == n) {
                split(substr($0, length("glui-rect: " t "|" c "|") + 1), r, " ")
                if (dx == "") x = r[1] + int(r[3] / 2)
                else if (dx < 0) x = r[1] + r[3] + dx
                else x = r[1] + dx
                found = x " " (r[2] + int(r[4] / 2))
            }
        }
        END { if (found == "") exit 1; print found }' "$OUT/stdout"
}

# click_control TITLE NAME [N] [DX]: a left click on a control found by control_at.
click_control() {
    local pos win
    pos=$(control_at "$@") || return 1
    win=$(wait_window "$1") || return 1
    click "$win" ${pos% *} ${pos#* }
}
