# tests/gui/test_cmdline.sh: the command line, read from its last word to its first: every
# refusal with its exact message and status, help and version, a missing element table.
# None of these opens a window, so the test runs without any display.
#   bash test_cmdline.sh ORVALIS_BINARY OUTDIR SOURCEDIR
set -u
BIN=$1
OUT=$2/test_cmdline
rm -rf "$OUT"
mkdir -p "$OUT/run" "$OUT/empty"
cd "$OUT/run"
unset DISPLAY ORVALIS
export ASAN_OPTIONS=detect_leaks=0
failures=0

try_help="Try \`orvalis -help' for more information."

# expect NAME STATUS EXPECTED_STDOUT ARGS...: runs the program, compares status and output.
expect() {
    local name=$1 status=$2 expected=$3
    shift 3
    local got
    got=$("$BIN" "$@" 2> "$OUT/stderr")
    local rc=$?
    if [ "$rc" != "$status" ] || [ "$got" != "$expected" ]; then
        echo "FAIL: $name: status $rc (want $status)"
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | head -n 20
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

one_file="orvalis: can only read one input file from the command line!
$try_help"
no_name="orvalis: no file name spezified!
$try_help"

expect "option after its file name" 1 "$no_name" water.xyz -xyz
expect "file name without a type" 1 "orvalis: file type not specified!
$try_help" water.xyz
expect "two file names" 1 "$one_file" -xyz a.xyz b.xyz
expect "two file names without options" 1 "$one_file" a.xyz b.xyz
expect "unknown option alone" 1 "$no_name" -zz
expect "unknown option with a file" 1 "orvalis: invalid option: -zz
$try_help" -zz water.xyz
expect "unknown option left of a good one" 1 "orvalis: invalid option: -bogus
$try_help" -bogus -xyz water.xyz
expect "geometry value counts as a file name" 1 "$one_file" -geometry 100x100+0+0 -pdb water.pdb
expect "display value counts as a file name" 1 "$one_file" -display :0 -xyz water.xyz
expect "lone dash" 1 "$no_name" -
expect "version" 0 "ORVALIS, Version 1.0.linux, Date: 22.Dec.26" -version
expect "version wins when it stands right of a file" 0 \
    "ORVALIS, Version 1.0.linux, Date: 22.Dec.26" -xyz water.xyz -version
expect "error right of version wins" 1 "$one_file" -version a b

# The -obabel line says whether the binary reads through Open Babel (linked to libopenbabel).
if ldd "$BIN" | grep -q libopenbabel; then
    obabel_help="any structure file Open Babel reads (type from its extension)"
else
    obabel_help="other structure files: needs Open Babel (libopenbabel-dev)"
fi

help="Usage: orvalis [glutInit options] [OPTION] [file type FILE]
Advanced Interactive 3D-Graphics for Molecular Sciences

glutInit options:   see the glut manual (-geometry is not recognized)

OPTION:   
  -h, -help, --help   display this help and exit
  -version            output version information and exit

file type: spezifies the format of the following file
(only one file can be read from the command line at start up)
recognized file types:
  -xyz, -sxyz   xyz coordinate file (symbol x y z)
  -dxyz         xyz coordinate file (ordinal x y z)
  -xyzs         xyz coordinate file (x y z symbol)
  -xyzd         xyz coordinate file (x y z ordinal)
  -mxyz         xyz coordinate file containing multiple structures
  -pdb          PDF file
  -mpdb         multiple structure PDB file
  -gau          gaussian log file
  -gcb          gaussian cube file (reads coordinates only at start up)
  -fchk         gaussian formatted checkpoint file
  -gam          gamess log file
  -hon          hondo log file
  -adf          adf log file
  -mos          mos log file
  -prd          prddo log file
  -zin          zindo log file
  -mld          molden file
  -mldf         molden frequency file
  -mldg         molden geometry file
  -ovl          orvalis format file
  -cif          mmCIF (PDBx) file, its models as steps
  -obabel       $obabel_help

for more detailed info see the manual available at the README.md of the Orvalis sources

Mouse, in the main window"
# The usage and file types come first, then the mouse, key and menu help of the help window.
for h in -h -help --help; do
    got=$("$BIN" "$h" 2> "$OUT/stderr")
    rc=$?
    if [ "$rc" = 0 ] && [ "${got:0:${#help}}" = "$help" ] && grep -q '^  wheel  ' <<< "$got" &&
        grep -q '^  h, F1  ' <<< "$got" && grep -q '^Menu roads' <<< "$got"; then
        echo "ok: help $h"
    else
        echo "FAIL: help $h: status $rc"
        diff <(printf '%s\n' "$help") <(printf '%s\n' "$got" | head -n 32) | head -n 20
        failures=$((failures + 1))
    fi
done

# A file name of 200 characters does not fit the 200-byte file name; 199 do, and the program
# goes on to open its windows (which fails here, without a display).
long200=$(printf 'a%.0s' $(seq 1 196)).xyz
long199=$(printf 'a%.0s' $(seq 1 195)).xyz
expect "file name of 200 characters" 1 "orvalis: file name too long (200 characters, at most 199)!
$try_help" -xyz "$long200"
"$BIN" -xyz "$long199" > "$OUT/stdout" 2> "$OUT/stderr"
if grep -q 'too long' "$OUT/stdout" || ! grep -qi 'display' "$OUT/stderr"; then
    echo "FAIL: file name of 199 characters is taken"
    failures=$((failures + 1))
else
    echo "ok: file name of 199 characters is taken"
fi

# No element table: not in the working directory, not in $ORVALIS.
err=$(ORVALIS="$OUT/empty" "$BIN" -version 2>&1 > "$OUT/stdout")
rc=$?
if [ "$rc" != 255 ] || [ "$err" != " Can't open $OUT/empty/atoms.data" ] || [ -s "$OUT/stdout" ]; then
    echo "FAIL: missing element table: status $rc, error stream '$err'"
    failures=$((failures + 1))
else
    echo "ok: missing element table"
fi

if [ "$failures" -ne 0 ]; then
    echo "test_cmdline: $failures case(s) failed"
    exit 1
fi
echo "test_cmdline: passed"
