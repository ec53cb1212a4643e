# tests/gui/test_fchk.sh: a Gaussian checkpoint through the menu: "Load" > "fchk" opens the
# browser on the fchk extensions, the water checkpoint (RHF/cc-pVDZ) is read with its basis and
# orbitals, and "Compute" > "Orbital" of the HOMO (1b1, odd under the molecular plane) gives two
# lobes of equal volume; a checkpoint cut inside an array is refused in the information box.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

cp "$SRCDIR/tests/data/fchk/orbkit_g09_h2o_rhf_sph.fchk" "$OUT/water.fchk"
head -c 9000 "$OUT/water.fchk" > "$OUT/cut.fchk"
M_LOAD_FCHK=7

start_orvalis 60000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 0.5
submenu_choose "$M_LOAD" "$M_LOAD_FCHK"
check "fchk opens the browser" window_appears 'file browser'
browser_type water.fchk
browser_accept
check "the checkpoint is loaded" wait_log '3 atoms and 2 bonds'
check "its basis is read" wait_log ' 24 basis functions'
check "its orbitals are read" wait_log '24 molecular orbitals'

submenu_choose "$M_COMPUTE" 0 # Orbital
check "Orbital opens the selector" window_appears 'select orbital'
browser_line_double_click 4
check "the fifth line is the HOMO" wait_log 'you selected orbital 5'
check "the browser asks for the grid file" window_appears 'file browser'
browser_type homo.macu
browser_accept
check "the positive lobe is extracted" wait_log 'surface at 0.050000:' 20
check "and the negative one" wait_log 'surface at -0.050000:' 20
v1=$(grep -m1 '^log: first surface = ' "$OUT/stdout" | awk '{print $NF}')
v2=$(grep -m1 '^log: second surface = ' "$OUT/stdout" | awk '{print $NF}')
check "the lobes have equal volumes ($v1, $v2)" awk -v a="${v1:-0}" -v b="${v2:-1}" \
    'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a > 1 && d < 0.01 * a) }'

submenu_choose "$M_LOAD" "$M_LOAD_FCHK"
window_appears 'file browser' || fail "browser for the cut file"
browser_type cut.fchk
browser_accept
check "a cut checkpoint is refused in the information box" window_appears 'info'
check "with its reason" wait_log "can't read the fchk file"
finish
