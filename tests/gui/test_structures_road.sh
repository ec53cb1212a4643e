# tests/gui/test_structures_road.sh: the main road of a chemist working with structures, on
# real files. A protein (1BCU) is loaded and shown as sticks and as a wire model, and scaled
# down; a reaction path (ORCA, 10 structures) is set to its first structure and played to its
# last, each written as XYZ and compared with the file's frame; the angle O6-C5-O7 of that structure
# is measured by picking and logged (119.514 degrees from the coordinates); a Molden mode of
# divinylbenzene is animated and stopped, and the structure written afterwards has every atom
# back where it was.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

data="$SRCDIR/tests/data/real"
protein="$data/pdb/1bcu.pdb"
path_file="$data/xyz/orca_example_MEP_trj.xyz"
freq_file="$data/molden/molden5.7_dvb_ir.molden"
for f in "$protein" "$path_file" "$freq_file"; do
    [ -r "$f" ] || { echo "FAIL: real data fixture $f absent"; exit 1; }
done
cp "$path_file" "$OUT/path.xyz"
cp "$freq_file" "$OUT/dvb.molf"

M_FREQUENCY=8
M_ANIMATE=9
MAIN_AREA=600x600+68+68

panel() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowmove "$id" "$2" "$3"
    sleep 0.5
}
press() {
    click_control "$@" || fail "control \"$2\" of \"$1\" found"
    sleep 0.3
}
view() { import -window root -crop "$MAIN_AREA" +repage "$OUT/$1.png"; }
differing() { compare -metric AE "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | cut -d' ' -f1; }
stop_orvalis() {
    kill "$ORVALIS_PID" 2> /dev/null
    wait "$ORVALIS_PID" 2> /dev/null
    mv "$OUT/stdout" "$OUT/stdout-$1"
}
# write_xyz NAME: "Write" > "xyz (orig. orient.)" into $OUT/NAME.
write_xyz() {
    submenu_choose "$M_WRITE" 0
    window_appears 'file browser' || { fail "Write xyz opens the browser"; return; }
    browser_type "$1"
    browser_return
    local i
    for ((i = 0; i < 30; i++)); do [ -s "$OUT/$1" ] && break; sleep 0.1; done
}
# same_coordinates A B: whether two XYZ files give the same elements and coordinates (1e-4 A).
same_coordinates() {
    awk 'NR == FNR { if (FNR > 2) { s[FNR] = $1; x[FNR] = $2; y[FNR] = $3; z[FNR] = $4; n = FNR }; next }
         FNR > 2 { if ($1 != s[FNR]) bad = 1
                   d = ($2 - x[FNR])^2 + ($3 - y[FNR])^2 + ($4 - z[FNR])^2
                   if (d > 1e-8) bad = 1; m = FNR }
         END { exit (bad || m != n) }' "$1" "$2"
}

# ---- a protein in two models ----
atoms=$(grep -c '^ATOM\|^HETATM' "$protein")
start_orvalis 60000 -pdb "$protein"
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
# 2414 bonds, each pair once (its nine CONECT pairs were also perceived again: 2423).
check "the protein is read with all its $atoms atoms" wait_log "$atoms atoms and 2414 bonds"
sleep 1
view sticks
xdotool mousemove 368 368
xdotool key w
sleep 0.8
view wire
check "w shows the wire model" [ "$(differing sticks wire)" -gt 1000 ]
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool key ctrl+Down; done
sleep 0.8
view smaller
check "ctrl+Down scales the protein down" [ "$(differing wire smaller)" -gt 1000 ]
stop_orvalis protein

# ---- a reaction path played to its end, and an angle of its last structure ----
start_orvalis 60000 -mxyz path.xyz
main=$(wait_window 'orvalis main window') || fail "main window appears for the path"
sleep 1
submenu_choose "$M_ANIMATE" 1 # Series of coords
check "Series of coords opens the player" panel play 880 0
press play first
press play cancel
head -n 16 "$path_file" > "$OUT/first_frame.xyz"
write_xyz first.xyz
check "first shows the file's first structure" same_coordinates "$OUT/first_frame.xyz" "$OUT/first.xyz"
submenu_choose "$M_ANIMATE" 1
panel play 880 0 || fail "the player opens again"
press play 'play >'
sleep 3
press play cancel
# the last frame of the file as the program would write it
tail -n 14 "$path_file" | awk 'BEGIN { print 14; print "last" } { print }' > "$OUT/last_frame.xyz"
write_xyz played.xyz
check "the played path ends on the file's last structure" same_coordinates "$OUT/last_frame.xyz" "$OUT/played.xyz"

# Atoms O6, C5 and O7 of the last structure, unrotated, centred on its centre of mass, at
# 36.8 pixels per A.
submenu_choose "$M_GEOMETRY" 2 # Angle
check "Angle enters picking mode" wait_log 'Entering picking mode'
click "$main" 367 417
click "$main" 397 391
click "$main" 412 349
check "the angle is logged" wait_log 'angle  O 6 -  C 5 -  O 7 ='
check "with its value" wait_log '          119.514'
stop_orvalis path

# ---- a vibration animated and stopped ----
start_orvalis 60000 -mldf dvb.molf
wait_window 'orvalis main window' > /dev/null || fail "main window appears for the modes"
check "frequencies read" wait_log 'frequencies present'
write_xyz before.xyz
menu_choose "$M_FREQUENCY"
check "Frequency opens the frequency dialog" panel frequencies 880 0
view rest
press frequencies choose
window_appears 'select frequency' || fail "choose lists the modes"
browser_line_double_click 20
check "the chosen mode is logged" wait_log 'freq  21   980/cm selected'
press frequencies animate
# The most mobile atom swings 0.25 A: a few looks, so that one falls away from the rest pose
# even on a loaded machine.
moved=0
for i in 1 2 3 4 5 6; do
    sleep 0.25
    view "moving$i"
    [ "$(differing rest "moving$i")" -gt 50 ] && moved=1 && break
done
check "animate moves the atoms" [ "$moved" = 1 ]
press frequencies stop
press frequencies cancel
write_xyz after.xyz
check "stop puts every atom back in place" same_coordinates "$OUT/before.xyz" "$OUT/after.xyz"
stop_orvalis modes

finish
