# tests/gui/test_structure_formats.sh: mmCIF and the formats of Open Babel from the Load menu and
# the command line: "mmcif" reads a gzip-compressed entry (atoms, bonds and the cell logged as
# orvalis-cli counts them), "other (Open Babel)" opens the browser and reads an SDF file with its
# own double bonds, and -cif on the command line reads the models of an NMR entry as steps.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

CLI="$(dirname "$ORVALIS")/orvalis-cli"
L_MMCIF=24
L_OBABEL=25
gzip -c "$SRCDIR/tests/data/cif/4oz7.cif" > "$OUT/4oz7.cif.gz"
gzip -c "$SRCDIR/tests/data/cif/2hkb_cut.cif" > "$OUT/2hkb_cut.cif.gz"
cp "$SRCDIR/tests/data/obabel/HEM.sdf" "$OUT/HEM.sdf"

# "N atoms and M bonds" as the headless front end reads the file.
counts_line() {
    (cd "$SRCDIR/data" && env -u ORVALIS_ECHO_LOG "$CLI" info "$1" "$2") | /usr/bin/python3 -c '
import json, sys
m = json.load(sys.stdin)["molecules"][-1]
print("%d atoms and %d bonds" % (m["natoms"], m["nbonds"] - m["n_h_bonds"]))'
}
cif_counts=$(counts_line -cif "$OUT/4oz7.cif.gz")
nmr_counts=$(counts_line -cif "$OUT/2hkb_cut.cif.gz")
[ -n "$cif_counts" ] && [ -n "$nmr_counts" ] || fail "orvalis-cli counts the atoms"

load_file() {
    submenu_choose "$M_LOAD" "$1"
    window_appears 'file browser' || fail "browser for $2"
    browser_type "$2"
    browser_accept
    wait_gone 'file browser'
}

start_orvalis 60000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 1

load_file "$L_MMCIF" 4oz7.cif.gz
check "mmcif entry reads the compressed file" wait_log "4oz7.cif.gz"
check "its atoms and bonds ($cif_counts)" wait_log "$cif_counts"
check "its cell logged" wait_log "cell 36.72 39.42 40.24"

if ldd "$ORVALIS" | grep -q libopenbabel; then
    load_file "$L_OBABEL" HEM.sdf
    check "Open Babel entry reads the SDF file" wait_log "HEM.sdf"
    check "with the file's bonds" wait_log "75 atoms and 82 bonds"
else
    submenu_choose "$M_LOAD" "$L_OBABEL"
    check "without Open Babel the entry says so" window_appears 'info'
fi
kill "$ORVALIS_PID" 2> /dev/null
wait_exit 10

start_orvalis 4000 -cif 2hkb_cut.cif.gz
check "-cif reads the models of an NMR entry ($nmr_counts)" wait_log "$nmr_counts"
wait_exit 20
check "exits with 0 after the load (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]
finish
