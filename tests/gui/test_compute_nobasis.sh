# tests/gui/test_compute_nobasis.sh: a GAMESS result of a semi-empirical run (AM1 ammonia)
# prints orbitals but no basis listing. "Compute" > "Orbital" and "El. density" then log "No
# basis set for the orbitals" and open neither the orbital selector nor the file browser, in
# place of computing a grid of zeros that ends in "cutoff above maximal value!".
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

gamess="$SRCDIR/tests/data/real/gamess/gamess2006_nh3_ts_ir.out"
[ -f "$gamess" ] || { echo "FAIL: real GAMESS fixture missing"; exit 1; }
cp "$gamess" "$OUT/nh3_am1.out"

start_orvalis 30000 -gam nh3_am1.out
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "the result is loaded" wait_log '7 orbitals of 7 functions'
# The reader has said so in the information box already.
if window_appears info; then dialog_button info LEFT; fi
sleep 0.3

submenu_choose "$M_COMPUTE" 0 # Orbital
check "Orbital says the basis is missing" wait_log 'No basis set for the orbitals'
sleep 0.5
check "no orbital selector" bash -c "! xdotool search --onlyvisible --name '^select orbital\$' > /dev/null"
submenu_choose "$M_COMPUTE" 1 # El. density
sleep 0.5
check "El. density says it too" [ "$(log_count 'No basis set for the orbitals')" = 2 ]
check "no browser" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
check "no question either" bash -c "! xdotool search --onlyvisible --name '^coeff_or_matrix\$' > /dev/null"
check "no grid of zeros" [ "$(grep -c 'cutoff above maximal value' "$OUT/stdout")" = 0 ]

finish
