# tests/gui/test_snapshot_png.sh: "Snapshot" > "PNG" writes a PNG of the main window that shows
# what the window showed; a name typed with ".png" under "Snapshot" > "TIFF" is written as PNG
# too; "Render" with "png" writes a PNG of the output size.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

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
convert "$OUT/before.png" -crop "$size+0+0" +repage "$OUT/window.png"

wait_file() { for ((i = 0; i < 50; i++)); do [ -s "$1" ] && break; sleep 0.1; done; sleep 0.5; }

submenu_choose "$M_SNAPSHOT" 5 # PNG
check "Snapshot > PNG opens the browser" window_appears 'file browser'
browser_type snap.png
browser_accept
check "the write is logged" wait_log 'Saving PNG'
wait_file "$OUT/snap.png"
check "the PNG is written" [ -s "$OUT/snap.png" ]
check "it is a PNG of the window's size" \
    [ "$(identify -format '%m %wx%h' "$OUT/snap.png" 2> /dev/null)" = "PNG $size" ]
differ=$(compare -metric AE -fuzz 2% "$OUT/window.png" "$OUT/snap.png" null: 2>&1 | cut -d' ' -f1)
check "the PNG shows the window ($differ pixels differ)" [ "${differ:-999999}" -lt 50 ]

submenu_choose "$M_SNAPSHOT" 1 # TIFF, but the name says PNG
check "Snapshot > TIFF opens the browser" window_appears 'file browser'
browser_type typed.png
browser_accept
wait_file "$OUT/typed.png"
check "a name ending in .png is written as PNG" \
    [ "$(identify -format '%m' "$OUT/typed.png" 2> /dev/null)" = "PNG" ]

menu_choose $((M_SNAPSHOT + 1)) # Render
check "Render opens its dialog" window_appears 'render'
sleep 0.5
click_control 'render' 'png' || fail "png format chosen"
click_control 'render' 'ok' || fail "ok pressed"
check "ok opens the browser" window_appears 'file browser'
browser_type big.png
browser_accept
out_w=$((width / 4 * 4))
out_h=$((height / 4 * 4))
check "the rendering is logged" wait_log "image [${out_w}x${out_h}] written" 20
wait_file "$OUT/big.png"
check "the rendering is a PNG of the output size" \
    [ "$(identify -format '%m %wx%h' "$OUT/big.png" 2> /dev/null)" = "PNG ${out_w}x${out_h}" ]
screenshot after_render

finish
