# tests/gui/test_esp_surface.sh: the exact potential on a surface. A Molden water (psi4's
# 6-31G* wave function, no atomic charges) gets its fast surface; "Compute" > "MEP" with "the
# wave function" maps the exact potential onto it (no density matrices: no density-source
# question), shows the range dialog and colours the surface red over the oxygen; the values
# saved with the dots are those orvalis-cli values gives at the same points (checked there
# against psi4). Then "3D-grid" with the wave function writes the grid file.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

cp "$SRCDIR/tests/data/esp/h2o_631gs.molden" "$OUT/water.molden"
M_SURFACE=7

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

start_orvalis 55000 -mld water.molden
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log water.molden
sleep 0.5

submenu_choose "$M_COMPUTE" 5 # Fast surface
check "fast surface is extracted" wait_log 'surface at 1.000000:'
sleep 1

submenu_choose "$M_COMPUTE" 4 # MEP
check "MEP asks where to compute and of what" window_appears '3D-grid or map to surface'
sleep 0.5
press '3D-grid or map to surface' 'the wave function'
screenshot esp_dialog
dialog_button '3D-grid or map to surface' LEFT
check "map to surface shows the range dialog" panel 'set vmin vmax' 880 700
check "the exact potential is logged as mapped" wait_log 'ESP: mapped to the surface'
sleep 1
press 'set vmin vmax' ok
sleep 1
screenshot esp_ok
log_lines > "$OUT/log_esp.txt"
check "the range is logged" grep -qx 'vmin = -0.0[0-9]*' "$OUT/log_esp.txt"
read -r bw bh bx0 by0 <<< "$(convert "$OUT/esp_ok.png" -crop 560x736+176+0 +repage -colorspace Gray \
    -threshold 8% -trim -format '%w %h %X %Y' info:)"
bx0=$((bx0 + 176))
mid=$(pixel "$OUT/esp_ok.png" $((bx0 + bw / 2)) $((by0 + bh / 2)))
IFS=, read -r r g b <<< "$mid"
check "red over the oxygen, where the potential is lowest ($mid)" [ "$r" -gt 120 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ]

menu_choose "$M_SURFACE"
check "Surface opens the surface panel" panel surface 880 0
press surface 'dot/sld'
check "dot/sld opens its panel" panel 'dot/sld' 880 560
press 'dot/sld' 'save dots with value'
window_appears 'file browser'
browser_type esp.dtv
browser_accept
for ((i = 0; i < 30; i++)); do [ -s "$OUT/esp.dtv" ] && break; sleep 0.1; done
awk '{print $1, $2, $3}' "$OUT/esp.dtv" > "$OUT/esp_points.txt"
"$(dirname "$ORVALIS")/orvalis-cli" values -mld "$OUT/water.molden" --what esp < "$OUT/esp_points.txt" \
    2> /dev/null | grep -v '^log: ' > "$OUT/esp_cli.txt"
check "every vertex holds the exact potential there" /usr/bin/python3 - "$OUT/esp.dtv" "$OUT/esp_cli.txt" "$OUT/log_esp.txt" << 'PY'
import re, sys
mapped = [float(l.split()[4]) for l in open(sys.argv[1])]
cli = [float(v) for v in open(sys.argv[2]).read().split()]
log = open(sys.argv[3]).read()
vmin = float(re.findall(r"vmin = (\S+)", log)[-1])
worst = max(abs(a - b) for a, b in zip(mapped, cli)) if cli else 1
# the file holds six decimals
ok = len(mapped) > 100 and len(cli) == len(mapped) and worst < 2e-6
ok = ok and abs(min(mapped) - vmin) < 2e-6
print(f"{len(mapped)} vertices, largest difference {worst:.2e}, lowest {min(mapped)}")
sys.exit(0 if ok else 1)
PY

submenu_choose "$M_COMPUTE" 4 # MEP
window_appears '3D-grid or map to surface'
sleep 0.5
press '3D-grid or map to surface' '3D-grid'
dialog_button '3D-grid or map to surface' LEFT
check "3D-grid: the browser asks for the grid file" window_appears 'file browser'
browser_type esp.macu
browser_accept
check "the exact potential grid is written" wait_log 'ESP: 3D-grid generation done' 60
check "the grid file is there" [ -s "$OUT/esp.macu" ]
finish
