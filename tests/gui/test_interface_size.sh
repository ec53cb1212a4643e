# tests/gui/test_interface_size.sh: the interface window keeps the size it is given: 968 minus
# the main window's width, as high as the main window, and never narrower than it was made,
# also when the main window grows past 968 pixels.
. "$(dirname "$0")/lib.sh" "$@"

start_orvalis 30000
main=$(wait_window 'orvalis main window') || fail "main window appears"
interface=$(wait_window 'main interface') || fail "interface window appears"

# size_becomes WINDOW WxH: waits until the window has this size.
size_becomes() {
    local i
    for ((i = 0; i < 30; i++)); do
        [ "$(geometry "$1" | cut -d+ -f1)" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

if [ -n "${main:-}" ] && [ -n "${interface:-}" ]; then
    sleep 0.5
    xdotool windowsize "$interface" 300 500
    check "interface snaps back to 232x736" size_becomes "$interface" 232x736
    xdotool windowsize "$main" 600 700
    check "main window resized" size_becomes "$main" 600x700
    sleep 0.3
    xdotool windowsize "$interface" 100 100
    check "interface follows the main window: 368x700" size_becomes "$interface" 368x700
    xdotool windowsize "$main" 1000 736
    check "main window wider than 968" size_becomes "$main" 1000x736
    sleep 0.3
    xdotool windowsize "$interface" 50 50
    check "interface keeps its first width: 232x736" size_becomes "$interface" 232x736
    screenshot wide
fi
finish
