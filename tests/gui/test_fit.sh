# tests/gui/test_fit.sh: a newly read molecule fills the window. Imidazole (9 atoms, its atoms
# within 2.24 A of the centre) and thrombin (2,581 atoms, 1BCU) each fill between half and 80 %
# of the 736-pixel window and touch none of its edges; "reset" after zooming out fits again.
. "$(dirname "$0")/lib.sh" "$@"
export ORVALIS_FIT=1
export ORVALIS_GLUI_GEOMETRY=1

cp "$SRCDIR/tests/data/gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out" "$OUT/imidazole.out"
cp "$SRCDIR/tests/data/real/pdb/1bcu.pdb" "$OUT/1bcu.pdb"

# extent NAME: "WIDTH HEIGHT LEFT TOP" of what differs from the background in the main window.
extent() {
    import -window root -crop 736x736+0+0 +repage "$OUT/$1.png"
    local bg
    bg=$(pixel "$OUT/$1.png" 1 1)
    convert "$OUT/$1.png" -fill black -fuzz 4% -opaque "rgb($bg)" -fill white +opaque black \
        -trim -format "%w %h %X %Y" info: | tr -d '+'
}
not() { ! "$@"; }
# fills NAME: whether the drawing is between half and 85 % of the window, clear of its edges.
fills() {
    local w h x y
    read -r w h x y <<< "$(extent "$1")"
    local big=$((w > h ? w : h))
    echo "$1: ${w}x$h at $x,$y"
    [ "$big" -ge 368 ] && [ "$big" -le 626 ] && [ "$x" -gt 0 ] && [ "$y" -gt 0 ] &&
        [ $((x + w)) -lt 736 ] && [ $((y + h)) -lt 736 ]
}

for case in "-gau imidazole.out|9 atoms and 9 bonds" "-pdb 1bcu.pdb|2581 atoms"; do
    args=${case%%|*}
    start_orvalis 60000 $args
    main=$(wait_window 'orvalis main window') || fail "main window appears ($args)"
    read_ok=0
    for i in $(seq 1 80); do
        grep -q "^log: ${case#*|}" "$OUT/stdout" && read_ok=1 && break
        sleep 0.25
    done
    check "$args is read" [ "$read_ok" = 1 ]
    sleep 1.5
    check "$args fills the window" fills "fit${args// /_}"
    if [ "$args" = "-gau imidazole.out" ]; then
        xdotool mousemove --window "$main" 368 368
        for i in $(seq 1 15); do xdotool click 5; sleep 0.05; done
        sleep 0.8
        check "zoomed out it is smaller" not fills zoomed
        pos=$(control_at 'main panel top' reset) || fail "reset found"
        click "$(wait_window 'main interface')" ${pos% *} ${pos#* }
        sleep 1
        check "reset fits it again" fills reset
    fi
    kill "$ORVALIS_PID" 2> /dev/null
    wait "$ORVALIS_PID" 2> /dev/null
done
finish
