# tests/gui/test_surfaces_road.sh: the main road of surfaces. "Compute" > "Fast surface" makes
# the water molecule's surface; "dot/sld" > "save sld" writes it, "delete surface" removes it
# and "load sld" reads it back (saved again, the same bytes, and the same picture);
# "Compute" > "MEP" > "map to surface" colours it by the potential of the Gaussian result's
# atomic charges, red over the oxygen where it is lowest and blue towards the hydrogens where it
# is highest, the values checked against the point charges; "Render" writes the scene as a PPM.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

# A Gaussian result with the basis set, the orbitals and Mulliken charges (the potential is
# that of the atomic charges, which a Molden file does not carry).
REAL=$SRCDIR/tests/data/real/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log
[ -r "$REAL" ] || { echo "FAIL: fixture $REAL missing"; exit 1; }
cp "$REAL" "$OUT/water.log"
M_SURFACE=7
MAIN_AREA=500x500+118+118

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
# log_lines: the lines logged so far.
log_lines() { grep '^log: ' "$OUT/stdout" | sed 's/^log: //'; }

start_orvalis 55000 -gau water.log
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log water.log
sleep 0.5
screenshot molecule

submenu_choose "$M_COMPUTE" 5 # Fast surface
check "fast surface is extracted at (r/d)^6 = 1" wait_log 'surface at 1.000000:'
sleep 1
screenshot fast
log_lines > "$OUT/log_fast.txt"

menu_choose "$M_SURFACE"
check "Surface opens the surface panel" panel surface 880 0
press surface 'dot/sld'
check "dot/sld opens its panel" panel 'dot/sld' 880 560
press 'dot/sld' 'save sld'
check "save sld opens the browser" window_appears 'file browser'
browser_type road.sld
browser_accept
for ((i = 0; i < 30; i++)); do [ -s "$OUT/road.sld" ] && break; sleep 0.1; done
check "save sld writes the file" [ -s "$OUT/road.sld" ]
press surface 'delete surface'
sleep 0.5
screenshot deleted
changed=$(changed_pixels "$OUT/molecule.png" "$OUT/deleted.png" "$MAIN_AREA")
check "delete surface leaves the bare molecule ($changed pixels differ)" [ "${changed:-1}" = 0 ]
press 'dot/sld' 'load sld'
check "load sld opens the browser" window_appears 'file browser'
browser_type road.sld
browser_accept
sleep 1
screenshot loaded
changed=$(changed_pixels "$OUT/fast.png" "$OUT/loaded.png" "$MAIN_AREA")
made=$(grep -o '^log: [0-9]* points, [0-9]* triangles$' "$OUT/stdout" | head -n 1 | tr -dc '0-9 ' | xargs)
read_back=$(grep -o '^log:  [0-9]* dots and [0-9]* triangles $' "$OUT/stdout" | head -n 1 | tr -dc '0-9 ' | xargs)
check "load sld reads back as many points and triangles ($made / $read_back)" [ -n "$made" ] && [ "$made" = "$read_back" ]
volumes=$(grep -c "^log: $(grep -o '^log: Exact volume = .*' "$OUT/stdout" | head -n 1 | cut -c6-)\$" "$OUT/stdout")
check "and the same volume" [ "$volumes" = 2 ]
check "the loaded surface looks as the saved one ($changed pixels differ)" [ "${changed:-1}" = 0 ]
press 'dot/sld' 'save sld'
window_appears 'file browser'
browser_type again.sld
browser_accept
for ((i = 0; i < 30; i++)); do [ -s "$OUT/again.sld" ] && break; sleep 0.1; done
check "the loaded surface saves to the same bytes" cmp -s "$OUT/road.sld" "$OUT/again.sld"
log_lines > "$OUT/log_sld.txt"

submenu_choose "$M_COMPUTE" 4 # MEP
check "MEP asks where to compute" window_appears '3D-grid or map to surface'
sleep 0.3
screenshot mep_dialog
dialog_button '3D-grid or map to surface' LEFT
check "map to surface shows the range dialog" panel 'set vmin vmax' 880 700
sleep 1
screenshot mep
press 'set vmin vmax' ok
sleep 1
screenshot mep_ok
log_lines > "$OUT/log_mep.txt"
check "the range is logged" grep -qx 'vmin = -0.0[0-9]*' "$OUT/log_mep.txt"

# The surface as drawn (the legend at the left edge is left out): the oxygen faces the viewer
# in the middle, the hydrogens reach to the top and the bottom.
read -r bw bh bx0 by0 <<< "$(convert "$OUT/mep_ok.png" -crop 560x736+176+0 +repage -colorspace Gray \
    -threshold 8% -trim -format '%w %h %X %Y' info:)"
bx0=$((bx0 + 176))
mid=$(pixel "$OUT/mep_ok.png" $((bx0 + bw / 2)) $((by0 + bh / 2)))
IFS=, read -r r g b <<< "$mid"
check "red over the oxygen, where the potential is lowest ($mid)" [ "$r" -gt 150 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ]
# blue_in ROW: blue pixels in the quarter of the picture's height starting at that row.
blue_in() {
    convert "$OUT/mep_ok.png" -crop "${bw}x$((bh / 4))+$bx0+$1" +repage \
        -fx '(b > 0.3 && b > r + 0.15) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:
}
top_blue=$(blue_in "$by0")
mid_blue=$(blue_in $((by0 + bh * 3 / 8)))
check "blue towards a hydrogen, where it is highest ($top_blue pixels), none in the middle ($mid_blue)" \
    [ "$top_blue" -gt 100 ] && [ "$mid_blue" -lt 5 ]

# The values against the potential of the Mulliken point charges (atomic units).
press 'dot/sld' 'save dots with value'
window_appears 'file browser'
browser_type road.dtv
browser_accept
for ((i = 0; i < 30; i++)); do [ -s "$OUT/road.dtv" ] && break; sleep 0.1; done
check "the potential on every point is that of the atomic charges" /usr/bin/python3 - "$OUT/road.dtv" "$OUT/log_mep.txt" << 'EOF'
import math, re, sys
atoms = [((0.0, 0.751, -0.4656), 0.148311), ((0.0, 0.0, 0.1164), -0.296621),
         ((0.0, -0.751, -0.4656), 0.148311)]
worst, values = 0.0, []
for line in open(sys.argv[1]):
    x, y, z, _, v = map(float, line.split())
    mep = sum(q / (1.88972599 * math.dist((x, y, z), p)) for p, q in atoms)
    worst = max(worst, abs(v - mep))
    values.append(v)
log = open(sys.argv[2]).read()
vmin = float(re.findall(r"vmin = (\S+)", log)[-1])
vmax = float(re.findall(r"vmax = (\S+)", log)[-1])
ok = len(values) > 100 and worst < 2e-5 and abs(min(values) - vmin) < 2e-6 and abs(max(values) - vmax) < 2e-6
print(f"{len(values)} points, largest difference {worst:.2e}, range {min(values)} {max(values)}")
sys.exit(0 if ok else 1)
EOF

# A rendering of the scene: the PPM shows the coloured surface (right of the legend) too.
menu_choose $((M_SNAPSHOT + 1)) # Render
check "Render opens its dialog" window_appears render
sleep 0.3
press render 'ppm (low memory!)'
press render ok
check "ok opens the browser" window_appears 'file browser'
browser_type scene.ppm
browser_accept
check "the rendering is logged" bash -c "for i in \$(seq 100); do grep -q '^log: image \\[.*\\] written\$' '$OUT/stdout' && exit 0; sleep 0.1; done; exit 1"
check "the PPM has its header" [ "$(head -c 2 "$OUT/scene.ppm" 2> /dev/null)" = P6 ]
red=$(convert "$OUT/scene.ppm" -crop 586x736+150+0 +repage -fx '(r > 0.6 && g < 0.3 && b < 0.3) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info: 2> /dev/null)
blue=$(convert "$OUT/scene.ppm" -crop 586x736+150+0 +repage -fx '(b > 0.3 && b > r + 0.15) ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info: 2> /dev/null)
check "the rendering shows the red and the blue of the surface ($red, $blue pixels)" \
    [ "${red:-0}" -gt 1000 ] && [ "${blue:-0}" -gt 100 ]
finish
