# tests/gui/test_browser.sh: the file browser: the menu opens it, a typed directory and a
# double-clicked one are entered, "Up" goes back, files with spaces, quotes and non-ASCII
# bytes in their names are opened, clicks below the last line do nothing, a path too long
# for the dispatcher is refused, "Cancel" leaves nothing scheduled, the slider scrolls and
# "Accept" on a directory's name opens the directory.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

files="$OUT/files"
mkdir -p "$files/sub"
water='3
water
O 0.000 0.000 0.117
H 0.000 0.757 -0.467
H 0.000 -0.757 -0.467'
printf '%s\n' "$water" > "$files/water.xyz"
printf '%s\n' "$water" > "$files/sub/inner.xyz"
quoted="it's a \"quoted\" name.xyz"
printf '%s\n' "$water" > "$files/$quoted"
printf '%s\n' "$water" > "$files/"$'caf\xc3\xa9.xyz'
long=$(printf 'y%.0s' $(seq 1 220)).xyz
printf '%s\n' "$water" > "$files/$long"
echo "not listed" > "$files/notes.txt"
mkdir -p "$OUT/many"
for i in $(seq -w 0 29); do printf '%s\n' "$water" > "$OUT/many/f$i.xyz"; done
deep_relative=$(printf 'zdeep/%.0s' 1)$(printf 'dddddddddd/%.0s' $(seq 1 16))
mkdir -p "$files/$deep_relative"
printf '%s\n' "$water" > "$files/$deep_relative/x.xyz"
# With the .xyz filter the rows are, in byte order: 0 the non-ASCII name, 1 the quoted name,
# 2 sub/, 3 water.xyz, 4 the long name, 5 zdeep/.

start_orvalis 90000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 1

open_menu
check "right click opens the menu" window_shown 'freeglut menu'
xdotool mousemove 600 700 click 1
sleep 0.3

# Load > multiple structure xyz: the browser, then a typed directory and return.
submenu_choose "$M_LOAD" 1
check "browser window appears" window_appears 'file browser'
browser_type files
browser_return

# Clicks on empty lines (five entries listed) select nothing: Accept with the box
# still empty does nothing, a double click below the list opens nothing.
browser_line_click 10
browser_accept
browser_line_double_click 12
sleep 0.5
check "empty lines select nothing: browser still open" window_shown 'file browser'
check "empty lines select nothing: nothing loaded" [ "$(log_count 'Loading multiple XYZ')" = 0 ]

# A double click on a directory enters it; a double click on a file opens it.
browser_line_double_click 2
browser_line_double_click 0
check "file of the entered directory is loaded" wait_log 'inner.xyz'
check "an empty log line before the message" \
    [ "$(grep -B1 -xF 'log: Loading multiple XYZ' "$OUT/stdout" | head -n 1)" = "log: " ]
check "loading message" [ "$(log_count 'Loading multiple XYZ')" = 1 ]
check "browser closes on a double-clicked file" wait_gone 'file browser'

# The directory persists: "Up" goes from sub back to files, where row 3 is water.xyz.
submenu_choose "$M_LOAD" 1
wait_window 'file browser' > /dev/null
browser_up
browser_line_double_click 3
check "Up changes the listing (water.xyz loaded)" wait_log 'water.xyz'

# A name with quotes and spaces, chosen with a single click and Accept.
submenu_choose "$M_LOAD" 1
wait_window 'file browser' > /dev/null
browser_line_click 1
browser_accept
check "quoted name with spaces is loaded" wait_log "${quoted:0:29}"

# A name with non-ASCII bytes.
submenu_choose "$M_LOAD" 1
wait_window 'file browser' > /dev/null
browser_line_click 0
browser_accept
check "non-ASCII name is loaded" wait_log $'caf\xc3\xa9.xyz'
loads=$(log_count 'Loading multiple XYZ')
check "four loads so far ($loads)" [ "$loads" = 4 ]

# Cancel: the window goes, nothing is scheduled.
submenu_choose "$M_LOAD" 1
wait_window 'file browser' > /dev/null
browser_cancel
check "Cancel closes the browser" wait_gone 'file browser'
sleep 1
check "Cancel schedules nothing" [ "$(log_count 'Loading multiple XYZ')" = "$loads" ]

# A directory that cannot be entered: the information box, the browser stays.
submenu_choose "$M_LOAD" 1
window_appears 'file browser'
browser_type no-such-directory/
browser_accept
check "missing directory: information box" window_appears 'info'
check "missing directory: browser still open" window_shown 'file browser'
dialog_button 'info' LEFT
wait_gone 'info'

# A directory deeper than the dispatcher's 199 characters is entered and listed; its file
# is refused with a message.
browser_type "$deep_relative"
browser_return
browser_line_double_click 0
check "deep directory: its file is refused" window_appears 'info'
check "deep directory: nothing scheduled" [ "$(log_count 'Loading multiple XYZ')" = "$loads" ]
dialog_button 'info' LEFT
wait_gone 'info'

# The shown directory was removed meanwhile: the browser falls back to the start directory.
submenu_choose "$M_LOAD" 1
window_appears 'file browser'
browser_cancel
rm -rf "$OUT/files/zdeep"
submenu_choose "$M_LOAD" 1
check "removed directory: the browser still opens" window_appears 'file browser'
browser_type files/water.xyz
browser_accept
check "removed directory: listing from the start directory" wait_log 'water.xyz'
loads=$(log_count 'Loading multiple XYZ')

# A path of more than 199 characters is refused in the information box.
submenu_choose "$M_LOAD" 1
wait_window 'file browser' > /dev/null
browser_type files
browser_return
browser_line_click 4
browser_accept
check "long path: information box" window_appears 'info'
sleep 0.5
check "long path: nothing scheduled" [ "$(log_count 'Loading multiple XYZ')" = "$loads" ]
check "program still runs" kill -0 "$ORVALIS_PID"
dialog_button 'info' LEFT
wait_gone 'info'

# The slider scrolls the list: a click just above the lower arrow shows the last page, whose
# first row is the ninth of thirty files.
submenu_choose "$M_LOAD" 1
window_appears 'file browser'
browser_type ../many
browser_return
browser_click 382 105
browser_line_double_click 0
check "the slider scrolls the list (f08.xyz loaded)" wait_log 'f08.xyz'

# "Accept" on a typed directory name without its trailing slash opens it in the browser
# instead of reading the directory as a file.
submenu_choose "$M_LOAD" 1
window_appears 'file browser'
browser_type ../files/sub
browser_accept
sleep 0.5
check "Accept on a directory keeps the browser open" window_shown 'file browser'
browser_line_double_click 0
check "and lists it (inner.xyz loaded)" wait_log 'inner.xyz'
check "the directory was not read as a file" bash -c "! grep -q 'No atoms in' '$OUT/stdout'"

finish
