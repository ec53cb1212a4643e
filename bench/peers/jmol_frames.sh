#!/bin/sh
# bench/peers/jmol_frames.sh FILE MODEL FRAMES: Jmol's frame time for the turn the orvalis probe
# makes (bench/peers/jmol_frames.spt), in a 736 x 736 window; run under an X server (xvfb-run).
# Prints "jmol MODEL frames N median_ms X min_ms Y max_ms Z size W H norefresh_ms T".
# Jmol 14.32 from Debian (/usr/share/java/Jmol.jar) is started through java directly, with a
# heap of JMOL_HEAP (default 2g: Debian's /usr/bin/jmol caps it at 512m, too small for the
# 114,520-atom file).
file=$1
model=${2:-sticks}
frames=${3:-10}
here=$(dirname "$0")
timeout 600 java -Xmx"${JMOL_HEAP:-2g}" -jar /usr/share/java/Jmol.jar -L -o -g736x736 \
    -J "bench_model = \"$model\"; bench_frames = $frames" -s "$here/jmol_frames.spt" "$file" 2>&1 |
    awk -v model="$model" '
        $1 == "jmolframes" { n = NF - 1; for (i = 2; i <= NF; i++) t[i - 1] = $i }
        $1 == "jmolcheck" { check = $2 " " $3 " " $4 " " $5 " " $6 }
        END {
            if (n < 1) { print "jmol " model " failed"; exit 1 }
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
            med = n % 2 ? t[(n + 1) / 2] : 0.5 * (t[n / 2] + t[n / 2 + 1])
            printf "jmol %s frames %d median_ms %.2f min_ms %.2f max_ms %.2f %s\n", model, n, med, t[1], t[n], check
        }'
