# tests/gui/test_plots.sh: the spectrum and the energy-level diagram as a chemist uses them,
# on imidazole (Gaussian 98, HF frequencies with IR intensities, 18 doubly occupied orbitals).
# "Frequency" opens the spectrum below the main window: the strongest band (535/cm, 145
# km/mol) stands right of the N-H stretch (3921/cm), as IR spectra are read; a click on it
# selects that mode and animates it. Then water (Gaussian 09, RHF/cc-pVDZ with its orbitals):
# "Orbital" opens the diagram beside the selector: the HOMO (orbital 5, 1b1) is marked and
# filled, the LUMO above it is not; a click on the LUMO chooses it in the selector, a double
# click goes on to the grid file.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

cp "$SRCDIR/tests/data/gaussian/g98_NIST_CCCBDB_1himidaz_m21b0.out" "$OUT/imidazole.out"
cp "$SRCDIR/tests/data/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log" "$OUT/water.log"
M_FREQUENCY=8
MAIN_AREA=600x600+68+68

view() { import -window root -crop "$MAIN_AREA" +repage "$OUT/$1.png"; }
differing() { compare -metric AE "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | cut -d' ' -f1; }
# rect_of TITLE NAME: "X Y W H" of a plotted item in the latest drawing of its window.
rect_of() {
    awk -v t="$1" -v c="$2" '
        $0 == "glui-layout: " t { found = "" }
        index($0, "glui-rect: " t "|" c "|") == 1 {
            found = substr($0, length("glui-rect: " t "|" c "|") + 1) }
        END { if (found == "") exit 1; print found }' "$OUT/stdout"
}
# blue_in IMAGE WxH+X+Y: pixels in the region that are clearly blue (the broadened curve).
blue_in() {
    convert "$1" -crop "$2" +repage -fx '(b>r+0.25)&&(b>g+0.25)' \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_orvalis 120000 -gau imidazole.out
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "imidazole is loaded" wait_log '9 atoms and 9 bonds'
sleep 0.5

menu_choose "$M_FREQUENCY"
freq=$(wait_window frequencies) || fail "Frequency opens the frequency dialog"
xdotool windowmove "$freq" 1000 0
spectrum_id=$(wait_window spectrum) || fail "the spectrum opens with it"
sleep 1
g=$(geometry "$spectrum_id")
check "the spectrum stands below the main window ($g)" matches "$g" '^736x230\+0\+7[0-9][0-9]$'
read -r x1 y1 w1 h1 <<< "$(rect_of spectrum 'mode 1')"
read -r x21 y21 w21 h21 <<< "$(rect_of spectrum 'mode 21')"
check "the 535/cm band is right of the 3921/cm one ($x1 > $x21)" [ "${x1:-0}" -gt "${x21:-9999}" ]
check "and it is the tallest ($h1 > $h21)" [ "${h1:-0}" -gt "${h21:-9999}" ]
screenshot spectrum
sy=${g##*+}
check "the broadened curve is drawn" [ "$(blue_in "$OUT/spectrum.png" "700x180+20+$((sy + 20))")" -gt 200 ]

view rest
click "$spectrum_id" $((x1 + 1)) $((y1 + h1 - 10))
check "a click on the band selects its mode" wait_log 'freq   1   535/cm selected'
changed=0
for i in 1 2 3 4 5; do
    sleep 0.2
    view "moving$i"
    [ "$(differing rest "moving$i")" -gt 50 ] && changed=1 && break
done
check "and animates it" [ "$changed" = 1 ]
click_control frequencies stop
sleep 0.4
click_control frequencies cancel
sleep 0.5
check "cancel closes the spectrum" bash -c "! xdotool search --onlyvisible --name '^spectrum\$' > /dev/null"

kill "$ORVALIS_PID" 2> /dev/null
wait "$ORVALIS_PID" 2> /dev/null
mv "$OUT/stdout" "$OUT/stdout.imidazole"
start_orvalis 120000 -gau water.log
wait_window 'orvalis main window' > /dev/null || fail "main window appears for water"
check "water is loaded" wait_log '3 atoms and 2 bonds'
sleep 0.5
submenu_choose "$M_COMPUTE" 0 # Orbital
check "Orbital opens the selector" window_appears 'select orbital'
levels=$(wait_window 'energy levels') || fail "and the energy-level diagram"
sleep 1
check "the selector marks the HOMO" grep -q 'glui-rect: energy levels|orbital 5|' "$OUT/stdout"
read -r hx hy hw hh <<< "$(rect_of 'energy levels' 'orbital 5')"
read -r lx ly lw lh <<< "$(rect_of 'energy levels' 'orbital 6')"
check "the LUMO stands above the HOMO ($ly < $hy)" [ "${ly:-999}" -lt "${hy:-0}" ]
screenshot levels
lg=$(geometry "$levels")
gx=${lg#*+}
gx=${gx%%+*}
gy=${lg##*+}
homo_pixel=$(pixel "$OUT/levels.png" $((gx + hx + hw / 2)) $((gy + hy + hh / 2)))
lumo_pixel=$(pixel "$OUT/levels.png" $((gx + lx + lw / 2)) $((gy + ly + lh / 2)))
check "the HOMO is filled ($homo_pixel)" matches "$homo_pixel" '^0,3[0-9],15[0-9]$'
check "the LUMO is hollow ($lumo_pixel)" [ "$lumo_pixel" = "255,255,255" ]
click "$levels" $((lx + lw / 2)) $((ly + lh / 2))
check "a click on the LUMO chooses it" wait_log 'level of orbital 6 chosen'
sleep 0.5
clicks "$levels" $((lx + lw / 2)) $((ly + lh / 2)) 2
check "a double click accepts it" wait_log 'you selected orbital 6'
check "and asks for the grid file" window_appears 'file browser'
check "the diagram closes with the selector" \
    bash -c "! xdotool search --onlyvisible --name '^energy levels\$' > /dev/null"
finish
