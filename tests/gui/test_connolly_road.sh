# tests/gui/test_connolly_road.sh: Compute > Connolly with the program built with Orvalis (found
# without ORVALIS, in the build tree) on a real Gaussian result: the molecular surface of water
# is drawn as dots around the molecule, "dot triangulate" closes it into a surface enclosing the
# volume orvalis-cli surface computes, and Compute > MEP > map to surface colours it red over
# the oxygen and blue towards the hydrogens.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1
export -n ORVALIS # the program path in this script; never the environment here

REAL=$SRCDIR/../shared/data/real/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log
[ -r "$REAL" ] || REAL=/work/shared/data/real/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log
[ -r "$REAL" ] || { echo "SKIP: $REAL missing"; exit 0; }
cp "$REAL" "$OUT/water.log"
CLI=$(dirname "$ORVALIS")/orvalis-cli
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
log_lines() { grep '^log: ' "$OUT/stdout" | sed 's/^log: //'; }
# colour_count IMAGE FX: pixels of the drawn area for which the fx expression is 1.
colour_count() {
    convert "$1" -crop 586x736+150+0 +repage -fx "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}

start_orvalis 60000 -gau water.log
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log water.log
sleep 0.5
screenshot molecule

submenu_choose "$M_COMPUTE" 6 # Connolly
check "Connolly opens its dialog" panel connolly 880 300
press connolly go
check "Connolly runs the surface program" wait_log 'generating connolly surface'
check "its dots become a dot surface" wait_log connolly.ms
sleep 1
screenshot dots
points=$(log_lines | grep -o '^   [0-9]* points$' | tail -n 1 | tr -dc '0-9')
expect=$(env -u ORVALIS_ECHO_LOG "$CLI" surface -gau "$OUT/water.log" --probe 1.4 --density 6 2> "$OUT/cli_stderr" |
    /usr/bin/python3 -c 'import json, sys; d = json.load(sys.stdin); print(d["points"], d["volume"])')
same() { [ -n "$1" ] && [ "$1" = "$2" ]; }
check "as many dots as orvalis-cli surface computes ($points, ${expect% *})" same "$points" "${expect% *}"
check "no failure on the error stream" bash -c "! grep -qi \"can't\\|ms:\" '$OUT/stderr'"
changed=$(changed_pixels "$OUT/molecule.png" "$OUT/dots.png" "$MAIN_AREA")
check "the dots are drawn ($changed pixels changed)" [ "${changed:-0}" -gt 500 ]

menu_choose 7 # Surface
check "Surface opens the surface panel" panel surface 880 0
press surface 'dot/sld'
check "dot/sld opens its panel" panel 'dot/sld' 880 560
press 'dot/sld' 'dot triangulate'
check "dot triangulate opens the dialog" panel triangulate 400 750
press triangulate go
check "the molecular surface closes (Euler characteristic 2)" wait_log ' (Pts+Polygons-Edges): 2' 30
volume=$(grep '^log: enclosed volume: ' "$OUT/stdout" | tail -n 1 | awk '{print $4}')
check "it encloses the volume of orvalis-cli surface within 5 % ($volume, ${expect#* })" \
    awk -v v="${volume:-0}" -v e="${expect#* }" 'BEGIN { exit !(v > 0.95 * e && v < 1.05 * e) }'
sleep 0.5
screenshot triangulated

submenu_choose "$M_COMPUTE" 4 # MEP
check "MEP asks where to compute" window_appears '3D-grid or map to surface'
sleep 0.3
dialog_button '3D-grid or map to surface' LEFT
check "map to surface shows the range dialog" panel 'set vmin vmax' 880 700
press 'set vmin vmax' ok
sleep 1
screenshot mep
red=$(colour_count "$OUT/mep.png" '(r > 0.6 && g < 0.35 && b < 0.35) ? 1 : 0')
blue=$(colour_count "$OUT/mep.png" '(b > 0.3 && b > r + 0.15) ? 1 : 0')
red_and_blue() { [ "${red:-0}" -gt 1000 ] && [ "${blue:-0}" -gt 100 ]; }
check "the mapped surface shows the red and the blue of the potential ($red, $blue pixels)" red_and_blue
log_lines > "$OUT/log.txt"
finish
