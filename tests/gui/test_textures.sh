# tests/gui/test_textures.sh: the texture editor in the running program: the menu's "Texture"
# opens "texture interface" (400 x 454) showing the default contour texture, red to blue;
# "load rgb" goes through the file browser and the SGI image read becomes the texture shown;
# "cancel" hides the window and the menu brings it back with the same texture.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

M_TEXTURE=12
EDITOR='texture interface'
EDITOR_X=880 # the editor opens right of the interface window, kept on the screen
EDITOR_Y=30

# sub_origin SIDE: screen "X Y" of the editor's sub-window on the right (at the window's top)
# or at the bottom (at its left edge).
sub_origin() {
    local win
    win=$(wait_window "$EDITOR") || return 1
    xwininfo -children -id "$win" | awk -v side="$1" '
        /^ +0x[0-9a-f]+ / {
            n = split($NF, abs, "+"); split($(NF - 1), r, "+")
            if ((side == "right" && r[2] > 0 && r[3] == 0) ||
                (side == "bottom" && r[2] == 0 && r[3] > 0))
                print abs[2], abs[3]
        }'
}
# press SIDE NAME: clicks a control of a sub-window by its label.
press() {
    local pos origin
    pos=$(control_at "$EDITOR $1" "$2") || { fail "control \"$2\" found"; return; }
    origin=$(sub_origin "$1") || { fail "sub-window $1 found"; return; }
    xdotool mousemove $((${origin% *} + ${pos% *})) $((${origin#* } + ${pos#* }))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.5
}
# preview_at WHERE: screen "X Y" in the preview (left of the right sub-window, above the bottom
# one) near its left end, in its middle or near its right end, half way up.
preview_at() {
    local right bottom x
    right=$(sub_origin right) && bottom=$(sub_origin bottom) || return 1
    case $1 in
        left) x=$((EDITOR_X + 4)) ;;
        middle) x=$(((EDITOR_X + ${right% *}) / 2)) ;;
        right) x=$((${right% *} - 5)) ;;
    esac
    echo "$x $(((EDITOR_Y + ${bottom#* }) / 2))"
}
# rgb IMAGE "X Y": the colour there as three words.
rgb() { pixel "$1" ${2% *} ${2#* } | tr ',' ' '; }

convert -size 16x8 xc:'#ff00ff' -depth 8 -compress None "SGI:$OUT/magenta.rgb" ||
    { echo "SKIP: ImageMagick writes no SGI images"; exit 0; }

export ORVALIS_GLUI_GEOMETRY=1
start_orvalis 90000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 1

menu_choose "$M_TEXTURE"
editor=$(wait_window "$EDITOR") || fail "Texture opens the texture interface"
check "the editor is 400 x 454" matches "$(geometry "$editor")" '^400x454\+'
sleep 1
screenshot editor-default
# The quad is wider than the preview, which shows s from about 0.13 to 0.87: the orange band
# at its left end and the light blue one at its right end.
read -r r g b <<< "$(rgb "$OUT/editor-default.png" "$(preview_at left)")"
check "the default texture's low end ($r $g $b)" [ "$r" -gt 200 -a "$g" -lt 130 -a "$b" -lt 60 ]
read -r r g b <<< "$(rgb "$OUT/editor-default.png" "$(preview_at right)")"
check "and its high end ($r $g $b)" [ "$b" -gt 200 -a "$r" -lt 60 -a "$g" -lt 160 ]

press right 'load rgb'
window_appears 'file browser' || fail "load rgb opens the browser"
browser_type magenta.rgb
browser_accept
wait_gone 'file browser'
check "the image is loaded" wait_log 'Loading texture'
sleep 1
screenshot editor-loaded
p=$(pixel "$OUT/editor-loaded.png" $(preview_at middle))
check "the image is the texture shown ($p)" [ "$p" = "255,0,255" ]

press bottom 'cancel'
check "cancel hides the editor" wait_gone "$EDITOR"
menu_choose "$M_TEXTURE"
check "the menu shows it again" window_appears "$EDITOR"
sleep 0.5
screenshot editor-again
p=$(pixel "$OUT/editor-again.png" $(preview_at middle))
check "still with the loaded image ($p)" [ "$p" = "255,0,255" ]

finish
