# tests/gui/test_browser_overwrite.sh: saving over an existing file asks first; "no" writes
# and schedules nothing, "yes" logs and schedules the write; a new name is not asked about.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

printf '3\nwater\nO 0.0 0.0 0.117\nH 0.0 0.757 -0.467\nH 0.0 -0.757 -0.467\n' > "$OUT/water.xyz"
echo "old content" > "$OUT/existing.xyz"

start_orvalis 90000 -xyz water.xyz
main=$(wait_window 'orvalis main window') || fail "main window appears"
wait_log 'water.xyz' || fail "molecule loaded from the command line"
sleep 1

save_as() {
    submenu_choose "$M_WRITE" 0 # "xyz (orig. orient.)"
    window_appears 'file browser' || fail "Write opens the browser"
    browser_type "$1"
    browser_accept
}

save_as existing.xyz
check "existing file: the question appears" window_appears 'overwrite file'
check "nothing scheduled while asking" [ "$(log_count 'Saving XYZ (orig. orient.)')" = 0 ]
dialog_button 'overwrite file' RIGHT # "no"
check "no closes the question" wait_gone 'overwrite file'
sleep 1
check "no: nothing scheduled" [ "$(log_count 'Saving XYZ (orig. orient.)')" = 0 ]
check "no: the file is unchanged" [ "$(cat "$OUT/existing.xyz")" = "old content" ]

save_as existing.xyz
window_appears 'overwrite file'
dialog_button 'overwrite file' LEFT # "yes"
check "yes closes the question" wait_gone 'overwrite file'
check "yes: the write is scheduled" wait_log 'Saving XYZ (orig. orient.)'
check "yes: an empty log line before it" \
    [ "$(grep -B1 -xF 'log: Saving XYZ (orig. orient.)' "$OUT/stdout" | head -n 1)" = "log: " ]

save_as new.xyz
sleep 1
check "new file: no question" bash -c "! xdotool search --onlyvisible --name '^overwrite file\$' > /dev/null"
check "new file: scheduled at once" [ "$(log_count 'Saving XYZ (orig. orient.)')" = 2 ]

finish
