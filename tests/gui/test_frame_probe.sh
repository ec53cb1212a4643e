# tests/gui/test_frame_probe.sh: ORVALIS_BENCH_FRAMES times frames of a real molecule in each
# model and prints one line of figures, then ends with status 0; a bad count, model or quality
# ends with a message naming the variable and status 1, before any frame is timed.
#   bash test_frame_probe.sh ORVALIS_BINARY OUTDIR SOURCEDIR
set -u
BIN=$1
OUT=$2/test_frame_probe
SRC=$3
rm -rf "$OUT"
mkdir -p "$OUT"
cd "$OUT"
export ASAN_OPTIONS=detect_leaks=0
unset ORVALIS_BENCH_MODEL ORVALIS_BENCH_QUALITY ORVALIS_IMPOSTORS
failures=0
FILE=$SRC/tests/data/xyz/iodata_s66_4114_02WaterMeOH.xyz

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# probe NAME ENV...: runs the program with the environment given; prints status, then stdout.
probe() {
    env "$@" timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' "$BIN" -xyz "$FILE" \
        > "$OUT/stdout" 2> "$OUT/stderr"
    echo $?
}

line_re='^frames 4 median_ms [0-9]+\.[0-9]{2} min_ms [0-9]+\.[0-9]{2} max_ms [0-9]+\.[0-9]{2}$'
for model in wire sticks ball spacefill; do
    for quality in high low; do
        for imp in 1 0; do
            name="$model $quality impostors=$imp"
            rc=$(probe ORVALIS_BENCH_FRAMES=4 ORVALIS_BENCH_MODEL=$model \
                ORVALIS_BENCH_QUALITY=$quality ORVALIS_IMPOSTORS=$imp)
            got=$(grep '^frames' "$OUT/stdout")
            if [ "$rc" != 0 ]; then
                fail "$name: status $rc"
            elif ! [[ $got =~ $line_re ]]; then
                fail "$name: line \"$got\""
            else
                # min <= median <= max, and a frame takes some time.
                read -r _ _ _ med _ min _ max <<< "$got"
                if awk -v a="$min" -v b="$med" -v c="$max" 'BEGIN { exit !(a > 0 && a <= b && b <= c) }'
                then
                    echo "ok: $name: $got"
                else
                    fail "$name: figures out of order: $got"
                fi
            fi
        done
    done
done

# Without a model word the current model is timed: the probe still runs.
rc=$(probe ORVALIS_BENCH_FRAMES=1)
grep -Eq '^frames 1 median_ms' "$OUT/stdout" && [ "$rc" = 0 ] || fail "default model: status $rc"

# Refusals: status 1 and the variable named, no figures.
for bad in "ORVALIS_BENCH_FRAMES=0" "ORVALIS_BENCH_FRAMES=3x" "ORVALIS_BENCH_FRAMES=-2" \
    "ORVALIS_BENCH_MODEL=cartoon" "ORVALIS_BENCH_QUALITY=ultra"; do
    var=${bad%%=*}
    extra=""
    [ "$var" != ORVALIS_BENCH_FRAMES ] && extra="ORVALIS_BENCH_FRAMES=2"
    rc=$(probe $extra "$bad")
    if [ "$rc" = 1 ] && grep -q "$var: invalid value \"${bad#*=}\"" "$OUT/stdout" &&
        ! grep -q '^frames' "$OUT/stdout"; then
        echo "ok: refused $bad"
    else
        fail "refusal of $bad: status $rc, $(tail -n 1 "$OUT/stdout")"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "test_frame_probe: $failures check(s) failed"
    exit 1
fi
echo "test_frame_probe: all checks passed"
