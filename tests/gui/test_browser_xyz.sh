# tests/gui/test_browser_xyz.sh: "Load" > "xyz" asks for the column layout, then opens the
# browser; a typed name and "Accept" load the file, which is then drawn; a typed path into a
# subdirectory and return load from there; "cancel" in the layout question opens nothing.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

mkdir -p "$OUT/sub"
water='3
water
O 0.000 0.117 0.000
H 0.757 -0.467 0.000
H -0.757 -0.467 0.000'
printf '%s\n' "$water" > "$OUT/water.xyz"
printf '4\nammonia\nN 0.0 0.0 0.0\nH 0.0 0.94 0.38\nH 0.81 -0.47 0.38\nH -0.81 -0.47 0.38\n' \
    > "$OUT/sub/ammonia.xyz"

start_orvalis 90000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 1
screenshot before

submenu_choose "$M_LOAD" 0
check "xyz opens the column-format dialog" window_appears 'xyz format'
check "no browser before the layout is chosen" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
dialog_button 'xyz format' LEFT
check "ok closes the dialog" wait_gone 'xyz format'
check "ok opens the browser" window_appears 'file browser'
browser_type water.xyz
browser_accept
check "browser closes on Accept" wait_gone 'file browser'
check "loading message" wait_log 'Loading XYZ'
check "an empty log line before it" \
    [ "$(grep -B1 -xF 'log: Loading XYZ' "$OUT/stdout" | head -n 1)" = "log: " ]
check "the reader ran on the file" wait_log 'water.xyz'
check "3 atoms and 2 bonds" wait_log '3 atoms and 2 bonds'
sleep 1
screenshot after
changed=$(changed_pixels "$OUT/before.png" "$OUT/after.png" 736x736+0+0)
check "the molecule is drawn ($changed pixels changed)" [ "${changed:-0}" -gt 150 ]

# A relative path through a subdirectory, then return.
submenu_choose "$M_LOAD" 0
dialog_button 'xyz format' LEFT
window_appears 'file browser'
browser_type sub/ammonia.xyz
browser_return
check "typed path into a subdirectory is loaded" wait_log 'ammonia.xyz'
check "4 atoms and 3 bonds" wait_log '4 atoms and 3 bonds'

# "cancel" in the layout question: nothing opens, nothing is loaded.
loads=$(log_count 'Loading XYZ')
submenu_choose "$M_LOAD" 0
window_appears 'xyz format'
dialog_button 'xyz format' RIGHT
check "cancel closes the dialog" wait_gone 'xyz format'
sleep 0.5
check "cancel opens no browser" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
check "cancel loads nothing" [ "$(log_count 'Loading XYZ')" = "$loads" ]

finish
