# tests/gui/test_load.sh: a file named on the command line is read at start-up through the
# dispatcher; the leftmost of several file-type options decides the reader; the interface
# header shows the molecule's number and its file name.
. "$(dirname "$0")/lib.sh" "$@"

cp "$SRCDIR/examples/water_dimer.xyz" "$OUT/water_dimer.xyz"
# 40 characters: shown as its first 26 and "...".
long=abcdefghijklmnopqrstuvwxyz0123456789.xyz
cp "$SRCDIR/examples/water_dimer.xyz" "$OUT/$long"

start_orvalis 4000 -xyz water_dimer.xyz
check "xyz file read at start-up" wait_log "6 atoms and 4 bonds"
check "file name logged" wait_log "water_dimer.xyz"
interface=$(wait_window 'main interface') || fail "interface window appears"
sleep 1
screenshot water
# " 1" in the number row, the name beside it.
check "molecule number shown" [ "$(dark_pixels "$OUT/water.png" 30x12+770+480)" -gt 5 ]
check "file name shown" [ "$(dark_pixels "$OUT/water.png" 150x12+820+480)" -gt 20 ]
wait_exit 20
check "exits with 0 after a load (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]

# -xyz stands left of -pdb: read as XYZ. -pdb left of -xyz: not read by the XYZ reader.
start_orvalis 1500 -xyz -pdb water_dimer.xyz
check "leftmost -xyz wins" wait_log "6 atoms and 4 bonds"
wait_exit 20
mv "$OUT/stdout" "$OUT/stdout.xyz_pdb"
start_orvalis 1500 -pdb -xyz water_dimer.xyz
wait_exit 20
check "leftmost -pdb wins: no XYZ read" [ -z "$(grep -x 'log: 6 atoms and 4 bonds' "$OUT/stdout")" ]
mv "$OUT/stdout" "$OUT/stdout.pdb_xyz"

start_orvalis 4000 -xyz "$long"
check "long name read" wait_log "6 atoms and 4 bonds"
sleep 1.5
screenshot longname
wait_exit 20
finish
