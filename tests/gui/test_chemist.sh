# tests/gui/test_chemist.sh: the main road of a chemist with a real Gaussian result (water,
# RHF/cc-pVDZ, standard orientation in the yz plane): "Load" > "gaussian log" through the
# browser; "Compute" > "Orbital" of the HOMO (1b1, the oxygen p orbital across the plane)
# writes its grid and shows both lobes, blue and white, on either side of the molecule; the
# H-H and O-H distances picked with the mouse are logged as the file's own distance matrix
# gives them (1.502000 and 0.950118 A); "Snapshot" > "TIFF" writes an image of the window's size.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

gaussian="$SRCDIR/tests/data/real/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log"
[ -f "$gaussian" ] || { echo "FAIL: real Gaussian fixture missing"; exit 1; }
command -v tiffinfo > /dev/null || { echo "SKIP: tiffinfo missing"; exit 0; }
cp "$gaussian" "$OUT/water.log"
M_LOAD_GAUSSIAN=5

# The view centres the molecule at the middle of the 736 x 736 window, 37 pixels to the
# Angstrom; seen along x, the atoms H1 (y = 0.751), O2 (y = 0) and H3 (y = -0.751) stand in
# one column.
MID_X=368
H1_Y=340
O2_Y=368
H3_Y=396
MAIN_AREA=300x300+218+218

# colour_pixels IMAGE KIND: pixels of the middle of the main window that are clearly blue
# (blue above red and green) or light grey to white (all three channels high).
colour_pixels() {
    local fx
    if [ "$2" = blue ]; then
        fx='(b>r+0.25)&&(b>g+0.25)'
    else
        fx='(r>0.55)&&(g>0.55)&&(b>0.55)&&(abs(r-b)<0.1)'
    fi
    convert "$1" -crop "$MAIN_AREA" +repage -fx "$fx" -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_orvalis 50000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 0.5
submenu_choose "$M_LOAD" "$M_LOAD_GAUSSIAN"
check "gaussian log opens the browser" window_appears 'file browser'
browser_type water.log
browser_accept
check "the result is loaded" wait_log '3 atoms and 2 bonds'
check "its basis is read" wait_log ' 24 basis functions'
sleep 0.5
g=$(geometry "$main")
size=${g%%+*}

submenu_choose "$M_COMPUTE" 0 # Orbital
check "Orbital opens the selector" window_appears 'select orbital'
browser_line_double_click 4
check "the fifth line is the HOMO" wait_log 'you selected orbital 5'
check "the browser asks for the grid file" window_appears 'file browser'
browser_type homo.macu
browser_accept
check "the positive lobe is extracted" wait_log 'surface at 0.050000:' 20
check "and the negative one" wait_log 'surface at -0.050000:' 20
check "the grid file is written" [ -s "$OUT/homo.macu" ]
# 1b1 is odd under the molecular plane: the two lobes are mirror images of equal volume.
v1=$(grep -m1 '^log: first surface = ' "$OUT/stdout" | awk '{print $NF}')
v2=$(grep -m1 '^log: second surface = ' "$OUT/stdout" | awk '{print $NF}')
check "the lobes have equal volumes ($v1, $v2)" awk -v a="${v1:-0}" -v b="${v2:-1}" \
    'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a > 1 && d < 0.01 * a) }'
sleep 1
screenshot lobes
blue=$(colour_pixels "$OUT/lobes.png" blue)
white=$(colour_pixels "$OUT/lobes.png" white)
check "one lobe is blue ($blue pixels)" [ "${blue:-0}" -gt 800 ]
check "the other is white ($white pixels)" [ "${white:-0}" -gt 800 ]
left_blue=$(convert "$OUT/lobes.png" -crop 60x60+310+338 +repage -fx '(b>r+0.25)&&(b>g+0.25)' \
    -format "%[fx:int(mean*w*h+0.5)]" info:)
right_blue=$(convert "$OUT/lobes.png" -crop 60x60+398+338 +repage -fx '(b>r+0.25)&&(b>g+0.25)' \
    -format "%[fx:int(mean*w*h+0.5)]" info:)
check "the lobes lie on either side of the molecule ($left_blue | $right_blue blue)" \
    [ "${left_blue:-0}" -gt 1000 -a "${right_blue:-1}" -lt 100 ]

submenu_choose "$M_GEOMETRY" 1 # Distance
check "Distance enters picking mode" wait_log 'Measure distances'
click "$main" "$MID_X" "$H1_Y"
click "$main" "$MID_X" "$H3_Y"
check "H-H as the file's distance matrix" grep -qxF 'distance  H 1 -  H 3 =    1.502' "$OUT/stdout"
check "logged with its value" wait_log '              1.502'
click "$main" "$MID_X" "$O2_Y"
click "$main" "$MID_X" "$H1_Y"
check "O-H as the file's distance matrix" grep -qxF 'distance  O 2 -  H 1 =    0.950' "$OUT/stdout"
check "logged with its value" wait_log '              0.950'
menu_choose 19 # Done picking
check "picking ends" wait_log 'Picking mode done'

submenu_choose "$M_SNAPSHOT" 1 # TIFF
check "Snapshot opens the browser" window_appears 'file browser'
browser_type water.tif
browser_accept
check "the write is logged" wait_log 'Saving TIFF'
for ((i = 0; i < 50; i++)); do [ -s "$OUT/water.tif" ] && break; sleep 0.1; done
sleep 0.3
info=$(tiffinfo "$OUT/water.tif" 2> /dev/null)
check "the TIFF has the window's size ($size)" matches "$info" "Image Width: ${size%x*} Image Length: ${size#*x}"
tblue=$(colour_pixels "$OUT/water.tif" blue)
check "the TIFF shows the blue lobe ($tblue pixels)" [ "${tblue:-0}" -gt 800 ]

finish
