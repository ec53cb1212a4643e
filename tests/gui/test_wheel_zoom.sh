# tests/gui/test_wheel_zoom.sh: the mouse wheel zooms about the window centre. Water is
# loaded; five steps of the wheel away from the user enlarge the wire model by 1.04^5 (its lines
# light about a fifth more pixels), ten steps back make it smaller than at first, as
# Ctrl+Up and Ctrl+Down do.
. "$(dirname "$0")/lib.sh" "$@"

cp "$SRCDIR/tests/data/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log" "$OUT/water.log"
MAIN_AREA=736x736+0+0

# drawn NAME: pixels of the main window that differ from its background (the corner pixel).
drawn() {
    import -window root -crop "$MAIN_AREA" +repage "$OUT/$1.png"
    local r g b
    IFS=, read -r r g b <<< "$(pixel "$OUT/$1.png" 2 2)"
    convert "$OUT/$1.png" -fx "(abs(r*255-$r)+abs(g*255-$g)+abs(b*255-$b))>12" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_orvalis 60000 -gau water.log
main=$(wait_window 'orvalis main window') || fail "main window appears"
check "water is loaded" wait_log '3 atoms and 2 bonds'
sleep 1
before=$(drawn before)
xdotool mousemove --window "$main" 500 300
for i in 1 2 3 4 5; do xdotool click 4; sleep 0.1; done
sleep 0.8
larger=$(drawn larger)
check "the wheel enlarges the molecule ($before -> $larger pixels)" \
    [ "$larger" -gt $((before * 23 / 20)) ]
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool click 5; sleep 0.1; done
sleep 0.8
smaller=$(drawn smaller)
check "and back makes it smaller ($larger -> $smaller pixels)" [ "$smaller" -lt "$before" ]
finish
