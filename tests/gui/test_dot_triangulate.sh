# tests/gui/test_dot_triangulate.sh: dot files of two spheres around a xenon atom, read with
# "dot/sld" > "load ms" and triangulated with "dot triangulate" > "go": each becomes a closed
# surface enclosing about the ball's volume. The coarse sphere's file sets a cube size far
# beyond the limits the dialog was built with; the dialog shows it and steps on from it, so
# "+" on "dot cubesize" and "go" triangulate with cells of that size.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

printf '1\nxenon\nXe 0.0 0.0 0.0\n' > "$OUT/xe.xyz"
# sphere RADIUS N: N dots on a Fibonacci spiral, in the layout the dot writer uses, with the
# area each stands for and the outward normal.
sphere() {
    awk -v R="$1" -v N="$2" 'BEGIN {
        pi = atan2(0, -1); golden = pi * (3 - sqrt(5))
        for (i = 0; i < N; i++) {
            z = 1 - 2 * (i + 0.5) / N; r = sqrt(1 - z * z)
            x = r * cos(golden * i); y = r * sin(golden * i)
            printf "XXX    1   H%9.3f%9.3f%9.3f SC%7.3f%7.3f%7.3f%7.3f\n", R * x, R * y, R * z,
                4 * pi * R * R / N, x, y, z
        }
    }'
}
sphere 3 1500 > "$OUT/fine.ms"
sphere 10 200 > "$OUT/coarse.ms"

panel() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowmove "$id" "$2" "$3"
    sleep 0.5
}
press() {
    click_control "$@" || fail "control \"$2\" of \"$1\" found"
    sleep 0.4
}
load_ms() {
    press 'dot/sld' 'load ms'
    window_appears 'file browser' || fail "load ms opens the browser"
    browser_type "$1"
    browser_accept
    wait_log "$1" || fail "$1 is read"
    sleep 0.5
}
# volume_near BALL_RADIUS TOLERANCE: the last enclosed volume logged is the ball's within the
# tolerance (a fraction).
volume_near() {
    local v
    v=$(grep '^log: enclosed volume: ' "$OUT/stdout" | tail -n 1 | awk '{print $4}')
    awk -v v="${v:-0}" -v r="$1" -v t="$2" 'BEGIN {
        ball = 4 / 3 * atan2(0, -1) * r ^ 3; exit !(v > ball * (1 - t) && v < ball) }'
}

start_orvalis 60000 -xyz xe.xyz
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log xe.xyz
menu_choose 7 # Surface
check "Surface opens the surface panel" panel surface 880 0
press surface 'dot/sld'
check "dot/sld opens its panel" panel 'dot/sld' 880 560

load_ms fine.ms
check "the fine sphere has its 1500 dots" wait_log '   1500 points'
press 'dot/sld' 'dot triangulate'
check "dot triangulate opens the dialog" panel triangulate 400 750
press triangulate go
check "the fine sphere closes (Euler characteristic 2)" wait_log ' (Pts+Polygons-Edges): 2'
check "and encloses the ball of 3 A within 1 %" volume_near 3 0.01

load_ms coarse.ms
check "the coarse sphere has its 200 dots" wait_log '   200 points'
press 'dot/sld' 'dot triangulate'
# One step up from the size the file set (2.0 A for 200 dots on a ball of 10 A): cells of 2 A
# across its 20 A.
pos=$(control_at triangulate 'dot cubesize' 1 -8) || fail "dot cubesize found"
click "$(wait_window triangulate)" ${pos% *} ${pos#* }
sleep 0.3
press triangulate go
check "the cells are those of the file's cube size" wait_log 'nx = 10 ny = 10 nz = 10'
check "the coarse sphere closes too" bash -c "[ \$(grep -c '^log:  (Pts+Polygons-Edges): 2\$' '$OUT/stdout') = 2 ]"
check "and encloses the ball of 10 A within 5 %" volume_near 10 0.05

finish
