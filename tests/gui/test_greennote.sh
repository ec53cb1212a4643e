# tests/gui/test_greennote.sh: the green note of the interface window. While a file chosen in
# the browser is read, "reading/writing" stands in dark green at (140, 455) of the interface
# window; while an orbital grid is evaluated, "calculating" and then "calculating N%"; each note
# is gone once the window is redrawn after the work. The interface window is captured over and
# over while the program is busy, and the note's pixels are looked for in those captures.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

template="$SRCDIR/tests/data/psi4/h2o_cart.molden"
[ -f "$template" ] || { echo "SKIP: $template missing"; exit 0; }
command -v xwd > /dev/null || { echo "SKIP: xwd missing"; exit 0; }
[ -x /usr/bin/python3 ] || { echo "SKIP: /usr/bin/python3 missing"; exit 0; }

# A lattice of 10 x 10 x 10 water molecules 3 Angstrom apart, each with the 6-31G* basis of the
# psi4 file, and its first five orbitals spread over every molecule: a file that takes a
# while to read and an orbital grid (125^3 nodes) that takes a while to evaluate.
/usr/bin/python3 - "$template" 10 "$OUT/lattice.molf" << 'EOF'
import sys

src, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
atoms, blocks, mos = [], {}, []
section, centre, mo = None, None, None
for line in open(src).read().split("\n"):
    words = line.split()
    if line.startswith("["):
        section = line[1:line.index("]")]
    elif section == "Atoms" and words:
        atoms.append(words)
    elif section == "GTO" and len(words) == 2 and words[0].isdigit() and words[1] == "0":
        centre = int(words[0])
        blocks[centre] = []
    elif section == "GTO" and words and centre:
        blocks[centre].append(line)
    elif section == "MO" and words and words[0].startswith("Sym"):
        mo = {"head": [line], "coef": []}
        mos.append(mo)
    elif section == "MO" and "=" in line:
        mo["head"].append(line)
    elif section == "MO" and words:
        mo["coef"].append((int(words[0]), words[1]))
nbasis = len(mos[0]["coef"])
step = 3.0 / 0.529177
cells = [(i, j, k) for i in range(n) for j in range(n) for k in range(n)]
with open(out, "w") as f:
    f.write("[Molden Format]\n[Atoms] (AU)\n")
    number = 0
    for i, j, k in cells:
        for a in atoms:
            number += 1
            f.write("%s %d %s %.6f %.6f %.6f\n" % (a[0], number, a[2], float(a[3]) + i * step,
                                                   float(a[4]) + j * step, float(a[5]) + k * step))
    f.write("[GTO]\n")
    for c in range(len(cells)):
        for a in range(len(atoms)):
            f.write("  %d 0\n%s\n\n" % (c * len(atoms) + a + 1, "\n".join(blocks[a + 1])))
    f.write("[MO]\n")
    for m in mos[:5]:
        f.write("\n".join(m["head"]) + "\n")
        for c in range(len(cells)):
            for index, value in m["coef"]:
                f.write("%d %s\n" % (c * nbasis + index, value))
EOF
[ -s "$OUT/lattice.molf" ] || { fail "lattice file written"; finish; }

# The note's area in interface-window pixels: 12-point text with its baseline at y 455 from
# x 140 to the window's right edge (232 pixels wide).
NOTE_AREA=92x18+140+442

# green_box CAPTURE: bounding box "WxH+X+Y" (interface-window pixels) of the dark-green
# (0, 0.3, 0) pixels in the note's area, or nothing when there are none.
green_box() {
    local box
    box=$(convert "$1" -crop "$NOTE_AREA" +repage \
        -fx 'r < 0.06 && b < 0.06 && g > 0.24 && g < 0.36 ? 1 : 0' \
        -format '%[fx:int(mean*w*h+0.5)] %@' info: 2> /dev/null)
    [ "${box%% *}" -gt 0 ] 2> /dev/null || return 0
    box=${box#* }
    local size=${box%%+*} rest=${box#*+}
    echo "$size+$((${rest%%+*} + 140))+$((${rest#*+} + 442))"
}

# capture_while_busy UNTIL_LOG: captures the interface window into $OUT/busy_N.xwd, one after
# the other, until a second after the program has logged UNTIL_LOG (at most about 60 s);
# prints the number of captures.
capture_while_busy() {
    local n end=
    for ((n = 0; n < 4000; n++)); do
        xwd -id "$interface" -silent > "$OUT/busy_$n.xwd" 2> /dev/null
        if [ -z "$end" ]; then
            grep -qxF "log: $1" "$OUT/stdout" && end=$(($(date +%s%N) / 1000000 + 1000))
        elif [ $(($(date +%s%N) / 1000000)) -gt "$end" ]; then
            break
        fi
    done
    echo $((n + 1))
}

# no_note CAPTURE: whether a capture was made and shows no dark-green pixels in the note's area.
no_note() { [ -s "$1" ] && [ -z "$(green_box "$1")" ]; }

# note_box_ok BOX WMIN WMAX: whether a green box is that of a note drawn at (140, 455): its
# left edge at x 140, its glyphs between y 444 and 458 (the descenders of g), WMIN to WMAX
# pixels wide.
note_box_ok() {
    local box=$1 w h x y
    [ -n "$box" ] || return 1
    w=${box%%x*}
    h=${box#*x}
    h=${h%%+*}
    x=$(echo "$box" | cut -d+ -f2)
    y=$(echo "$box" | cut -d+ -f3)
    [ "$x" -ge 140 ] && [ "$x" -le 142 ] && [ "$y" -ge 444 ] && [ $((y + h)) -le 459 ] &&
        [ "$w" -ge "$2" ] && [ "$w" -le "$3" ]
}

# first_note COUNT WMIN WMAX: the number of the first of the captures busy_0 .. busy_COUNT-1
# that shows a note WMIN to WMAX pixels wide; nothing when none does.
first_note() {
    local i
    for ((i = 0; i < $1; i++)); do
        if note_box_ok "$(green_box "$OUT/busy_$i.xwd")" "$2" "$3"; then
            echo "$i"
            return
        fi
    done
}

# window_kept CAPTURE: whether the window still shows its picture around the note: the grey
# background in the empty upper half and the blue "actual molecule" header left of the note.
window_kept() {
    [ "$(pixel "$1" 116 200)" = "200,200,200" ] &&
        [ "$(convert "$1" -crop 90x14+8+444 +repage -fx 'b > 0.5 && r < 0.2 && g < 0.2 ? 1 : 0' \
            -format '%[fx:int(mean*w*h+0.5)]' info:)" -gt 20 ]
}

# accept_and_capture UNTIL_LOG: clicks the browser's Accept and captures the interface window
# while the program works; sets COUNT to the number of captures.
accept_and_capture() {
    local clicker
    rm -f "$OUT"/busy_*.xwd
    xdotool mousemove "$(bx 180)" "$(by 21)"
    sleep 0.2
    xdotool click 1 &
    clicker=$!
    COUNT=$(capture_while_busy "$1")
    wait "$clicker"
}

start_orvalis 120000
main=$(wait_window 'orvalis main window') || fail "main window appears"
interface=$(wait_window 'main interface') || fail "interface window appears"
[ -n "${interface:-}" ] || finish
wait_log "is your menu!"
sleep 0.5

xwd -id "$interface" -silent > "$OUT/idle.xwd"
check "no note at rest" no_note "$OUT/idle.xwd"
check "the window's picture at rest" window_kept "$OUT/idle.xwd"
rm -f "$OUT/idle.xwd"

# Reading: Load > molden format, the name typed, then Accept while the window is captured.
submenu_choose "$M_LOAD" 18
window_appears 'file browser' || fail "browser for the lattice file"
browser_type lattice.molf
accept_and_capture 'Beta Electrons: 5'
check "lattice file read" wait_log 'lattice.molf'
# "reading/writing" in 12-point Helvetica is about 80 pixels wide.
shown=$(first_note "$COUNT" 70 90)
echo "reading: $COUNT captures, the note first in capture ${shown:-none}"
check "reading/writing shown while the file is read" [ -n "$shown" ]
if [ -n "$shown" ]; then
    convert "$OUT/busy_$shown.xwd" "$OUT/reading.png"
    check "the window keeps its picture around the note" window_kept "$OUT/reading.png"
fi
check "the note is gone after the redraw" no_note "$OUT/busy_$((COUNT - 1)).xwd"

# Evaluating: Compute > Orbital, the first orbital, a new grid file.
submenu_choose "$M_COMPUTE" 0
window_appears 'select orbital' || fail "orbital selector"
browser_line_double_click 0
wait_log 'you selected orbital 1' || fail "orbital 1 chosen"
window_appears 'file browser' || fail "browser for the grid file"
browser_type lattice.macu
accept_and_capture 'sum of voxel contributions'
check "the orbital grid is written" [ -s "$OUT/lattice.macu" ]
# "calculating" alone is about 60 pixels wide, "calculating N%" 75 to 92 (the window's edge).
plain=$(first_note "$COUNT" 50 66)
percent=$(first_note "$COUNT" 75 92)
echo "evaluating: $COUNT captures, calculating in ${plain:-none}, with N% in ${percent:-none}"
check "calculating shown" [ -n "$plain" ]
check "calculating N% shown" [ -n "$percent" ]
check "calculating N% after calculating" [ "${plain:-x}" -lt "${percent:-0}" ] 2> /dev/null
if [ -n "$percent" ]; then
    convert "$OUT/busy_$percent.xwd" "$OUT/calculating.png"
    check "the window keeps its picture around calculating N%" window_kept "$OUT/calculating.png"
fi
check "the note is gone after the evaluation" no_note "$OUT/busy_$((COUNT - 1)).xwd"
rm -f "$OUT"/busy_*.xwd "$OUT/lattice.macu" "$OUT/lattice.molf"

finish
