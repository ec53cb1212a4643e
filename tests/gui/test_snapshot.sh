# tests/gui/test_snapshot.sh: "Snapshot" > "TIFF" through the browser writes a TIFF of the main
# window's size showing what the window showed; "Render" with "ppm (low memory!)" streams a
# PPM of the window's size (rounded down to multiples of 4) and logs its size.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

command -v tiffinfo > /dev/null || { echo "SKIP: tiffinfo missing"; exit 0; }
printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"

start_orvalis 90000 -xyz water.xyz
main=$(wait_window 'orvalis main window') || fail "main window appears"
wait_log 'water.xyz' || fail "molecule loaded from the command line"
sleep 1
g=$(geometry "$main")
size=${g%%+*}
width=${size%x*}
height=${size#*x}
screenshot before

submenu_choose "$M_SNAPSHOT" 1 # TIFF
check "Snapshot opens the browser" window_appears 'file browser'
browser_type snap.tif
browser_accept
check "the write is logged" wait_log 'Saving TIFF'
for ((i = 0; i < 50; i++)); do [ -s "$OUT/snap.tif" ] && break; sleep 0.1; done
sleep 0.5
check "the TIFF is written" [ -s "$OUT/snap.tif" ]
info=$(tiffinfo "$OUT/snap.tif" 2> /dev/null)
check "the TIFF has the window's size" matches "$info" "Image Width: $width Image Length: $height"
check "one row a strip" matches "$info" "Rows/Strip: 1"
# The file shows the window upright: it equals the screen before the menu opened.
convert "$OUT/before.png" -crop "$size+0+0" +repage "$OUT/window.png"
differ=$(compare -metric AE -fuzz 2% "$OUT/window.png" "$OUT/snap.tif" null: 2>&1 | cut -d' ' -f1)
check "the TIFF shows the window ($differ pixels differ)" [ "${differ:-999999}" -lt 50 ]

menu_choose $((M_SNAPSHOT + 1)) # Render
check "Render opens its dialog" window_appears 'render'
sleep 0.5
click_control 'render' 'ppm (low memory!)' || fail "ppm format chosen"
click_control 'render' 'ok' || fail "ok pressed"
check "ok opens the browser" window_appears 'file browser'
browser_type big.ppm
browser_accept
out_w=$((width / 4 * 4))
out_h=$((height / 4 * 4))
check "the rendering is logged" wait_log "image [${out_w}x${out_h}] written" 20
check "the PPM has its header" [ "$(head -c 2 "$OUT/big.ppm")" = "P6" ]
bytes=$(stat -c %s "$OUT/big.ppm")
header=$(printf 'P6\n# ppm-file created by ORVALIS\n%d %d\n255\n' "$out_w" "$out_h" | wc -c)
check "the PPM holds every pixel" [ "$bytes" = $((header + out_w * out_h * 3)) ]
screenshot after_render

finish
