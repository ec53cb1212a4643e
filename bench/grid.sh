#!/usr/bin/env bash
# Times `orvalis-cli grid` against psi4's cubeprop on the same lattices, one thread each (and
# two), every program writing Gaussian cube files:
#   benzene/6-31G(d) (bench/data/benzene_631gd.molden): orbital 21 (the highest occupied) and
#     the total density;
#   n-hexadecane C16H34/6-31G(d), 50 atoms (bench/data/hexadecane_631gd.molden): the total
#     density and orbital 65 (the highest occupied).
#   the peptide Ac-Ala-Ala-Ala-Thr-NHMe, 56 atoms, 463 functions (bench/data/peptide_631gd.molden,
#     made by bench/peptide_631gd.in): orbital 104 (the highest occupied) and the total density
#     on psi4's lattice of 95 x 79 x 97 nodes. Here the two programs alternate inside the psi4
#     run on the one core: cubeprop's call, then the whole orvalis-cli process, RUNS times
#     (peptide-only: --peptide-only).
# The lattice is psi4's own (1.5 A of margin, as the program's box, about 100 nodes per axis);
# orvalis-cli is given the same box and node counts. orvalis-cli is timed as the whole process
# (median of RUNS runs, peak resident size from /usr/bin/time -v), psi4 only around its cubeprop
# call, inside the psi4 input, after an SCF that runs unpinned on PSI4_SCF_THREADS threads
# (density-fitted: its orbitals differ from those of the Molden files, made with exact integrals,
# by far less than a grid shows; the cubeprop work is the same); the thread count is set to 1
# (then 2) and the process pinned just before cubeprop. cubeprop's density task writes four cubes
# (alpha, beta, total and spin density), its orbital task one for a restricted wave function.
# Every run is pinned with taskset: one-thread runs to the first core of CORES, two-thread runs
# to the first two.
# The exact electrostatic potential (--what esp) of benzene is timed against cubeprop's ESP task
# (density-fitted) on psi4's lattice of 0.2 bohr spacing over +-9.9 bohr, the cube written.
#   bench/grid.sh [--install-psi4] [--no-psi4] [--esp-only] [--peptide-only] [PATH-TO-orvalis-cli]
#   bench/grid.sh --make-molden      (writes bench/data/hexadecane_631gd.molden with psi4)
# Environment: CORES (default 2,3), RUNS (default 5), PSI4_SCF_THREADS (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
install=0 psi4=1 make_molden=0 esp_only=0 peptide_only=0
while [ $# -gt 0 ]; do
    case "$1" in
        --install-psi4) install=1 ;;
        --esp-only) esp_only=1 ;;
        --peptide-only) peptide_only=1 ;;
        --no-psi4) psi4=0 ;;
        --make-molden) make_molden=1 ;;
        *) break ;;
    esac
    shift
done
cli=${1:-$root/build/orvalis-cli}
cores=${CORES:-2,3}
one=${cores%%,*}
runs=${RUNS:-5}
scf_threads=${PSI4_SCF_THREADS:-4}
if ! command -v psi4 >/dev/null && [ $install = 1 ]; then
    apt-get -y install psi4
fi
command -v psi4 >/dev/null || psi4=0
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-bench-grid-XXXXXX")
trap 'rm -rf "$work"' EXIT

benzene='C  1.396792  0.000000  0.000000
C  0.698396  1.209655  0.000000
C -0.698396  1.209655  0.000000
C -1.396792  0.000000  0.000000
C -0.698396 -1.209655  0.000000
C  0.698396 -1.209655  0.000000
H  2.484212  0.000000  0.000000
H  1.242106  2.151390  0.000000
H -1.242106  2.151390  0.000000
H -2.484212  0.000000  0.000000
H -1.242106 -2.151390  0.000000
H  1.242106 -2.151390  0.000000'
# n-Hexadecane in an all-trans chain (C-C 1.53 A, C-H 1.09 A).
hexadecane=$(python3 - <<'PY'
lines = []
dx, dy, n = 1.26, 0.87, 16
for i in range(n):
    x, y = i * dx, (i % 2) * dy
    lines.append("C %10.6f %10.6f %10.6f" % (x, y, 0.0))
    side = -1 if i % 2 == 0 else 1
    for z in (0.89, -0.89):
        lines.append("H %10.6f %10.6f %10.6f" % (x, y + side * 0.63, z))
    if i in (0, n - 1):
        lines.append("H %10.6f %10.6f %10.6f" % (x + (-1.03 if i == 0 else 1.03), y + side * 0.36, 0.0))
print("\n".join(lines))
PY
)

# psi4 input: NAME GEOMETRY TASKS; TASKS are lines "task orbital" (orbitals, density).
psi4_input() {
    cat <<INPUT
memory 2000 mb
molecule m {
0 1
$2
symmetry c1
no_com
no_reorient
}
set basis 6-31G*
set puream false
set scf_type $([ "$3" = molden ] && echo pk || echo df)
e, wfn = energy('scf', return_wfn=True)
INPUT
    if [ "$3" = molden ]; then
        echo "molden(wfn, '$1.molden')"
        return
    fi
    # 2.835 bohr (1.5 A) of margin as the program's box; per-axis spacing for about 100 nodes.
    python3 - "$2" <<'PY'
import sys
xyz = [[float(v) / 0.529177249 for v in l.split()[1:4]] for l in sys.argv[1].split("\n")]
spacing = [(max(a[i] for a in xyz) - min(a[i] for a in xyz) + 2 * 2.835) / 99.5 for i in range(3)]
print("set cubic_grid_overage [2.835, 2.835, 2.835]")
print("set cubic_grid_spacing [%.4f, %.4f, %.4f]" % tuple(spacing))
PY
    cat <<'INPUT'
import os, time
def timed(label, tasks, orbitals, threads):
    # Every thread of the process onto the cores of the run (the SCF ran unpinned).
    cpus = [int(c) for c in os.environ["BENCH_CORES"].split(",")][:threads]
    for task in os.listdir("/proc/self/task"):
        os.sched_setaffinity(int(task), cpus)
    set_num_threads(threads)
    set_options({"cubeprop_tasks": tasks, "cubeprop_orbitals": orbitals})
    t = time.perf_counter()
    cubeprop(wfn)
    print_out("\nBENCH %s %d %.3f\n" % (label, threads, time.perf_counter() - t))
INPUT
    echo "$3"
}

if [ $make_molden = 1 ]; then
    # (the peptide's Molden file: bench/peptide_631gd.in, run by hand)
    mkdir -p "$work/molden"
    psi4_input hexadecane_631gd "$hexadecane" molden >"$work/molden/input.in"
    (cd "$work/molden" && psi4 -n "$scf_threads" input.in -o output.txt)
    # The benchmarks need the occupied orbitals only: the virtual ones are left out.
    python3 - "$work/molden/hexadecane_631gd.molden" "$root/bench/data/hexadecane_631gd.molden" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
head, mo = text.split("[MO]\n", 1)
orbitals = re.split(r"(?m)^(?= Sym=)", mo)
kept = [o for o in orbitals if o.strip() and float(re.search(r"Occup=\s*(\S+)", o).group(1)) > 0]
open(sys.argv[2], "w").write(head + "[MO]\n" + "".join(kept))
PY
    exit 0
fi

[ -x "$cli" ] || { echo "no orvalis-cli at $cli (build it, or give its path)" >&2; exit 1; }
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg); cores $cores, $runs runs"

# The lattice psi4 wrote into CUBE, as orvalis-cli arguments.
lattice_of() {
    python3 - "$1" <<'PY'
import sys
bohr = 0.529177249
lines = open(sys.argv[1]).read().split("\n")
origin = [float(v) for v in lines[2].split()[1:4]]
n = [int(lines[3 + a].split()[0]) for a in range(3)]
step = [float(lines[3 + a].split()[1 + a]) for a in range(3)]
box = []
for a in range(3):
    box += [origin[a] * bohr, (origin[a] + (n[a] - 1) * step[a]) * bohr]
print("--box " + " ".join("%.9g" % b for b in box) + " --points %d %d %d" % tuple(n))
PY
}

# orvalis-cli: median wall time of $runs runs and the largest peak resident size.
orvalis() { # LABEL MOLDEN THREADS CPUS ARGS...
    local label=$1 molden=$2 threads=$3 cpus=$4
    shift 4
    : >"$work/walls"
    local peak=0
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        taskset -c "$cpus" /usr/bin/time -v "$cli" grid -mld "$molden" "$@" --threads "$threads" \
            --out "$work/orvalis.cube" >/dev/null 2>"$work/time.txt"
        end=$(date +%s%N)
        echo "$(((end - start) / 1000000))" | awk '{printf "%.3f\n", $1 / 1000}' >>"$work/walls"
        local p
        p=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
        [ "$p" -gt "$peak" ] && peak=$p
    done
    local median
    median=$(sort -n "$work/walls" | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
    echo "orvalis-cli $label, $threads thread(s): median $median s of $(paste -sd' ' "$work/walls"), peak $peak KB"
}

run_molecule() { # NAME MOLDEN GEOMETRY TASKS ORVALIS-WHATS...
    local name=$1 molden=$2 geometry=$3 tasks=$4
    shift 4
    local lattice="--points 100 100 100"
    if [ $psi4 = 1 ]; then
        mkdir -p "$work/$name"
        psi4_input "$name" "$geometry" "$tasks" >"$work/$name/input.in"
        (cd "$work/$name" && BENCH_CORES=$cores psi4 -n "$scf_threads" input.in -o output.txt \
            >/dev/null 2>&1) || echo "psi4 failed on $name" >&2
        grep "^ *BENCH" "$work/$name/output.txt" | sed "s/^ *BENCH /psi4 cubeprop $name /; s/\$/ s/"
        lattice=$(lattice_of "$work/$name/Dt.cube")
        echo "psi4 lattice of $name: $lattice"
    fi
    for what in "$@"; do
        # shellcheck disable=SC2086
        orvalis "$name $what" "$molden" 1 "$one" --what $what $lattice
        # shellcheck disable=SC2086
        orvalis "$name $what" "$molden" 2 "$cores" --what $what $lattice
    done
}

# The exact potential: psi4's ESP lattice, 0.2 bohr over +-9.9 bohr on every axis. psi4 1.3.2
# wrote bench/data/benzene_631gd.molden with its Cartesian d coefficients of xy, xz and yz
# sqrt 3 too large (as if normalised like x2): the potential, which counts every electron,
# takes a copy with them scaled to the standard reading (the Molden reader's normalisation check
# now recognises psi4's convention and gives the same numbers; the copy keeps the benchmark
# independent of it).
run_esp() {
    local lattice molden=$work/benzene_631gd_standard.molden
    python3 - "$root/bench/data/benzene_631gd.molden" "$molden" <<'PY'
import math, re, sys
text = open(sys.argv[1]).read()
pure_d = "[5D" in text
pure_f = "[5D]" in text or "7F]" in text
gto = text.split("[GTO]", 1)[1].split("[", 1)[0]
scale = []
for l in gto.split("\n"):
    f = l.split()
    if len(f) >= 2 and f[0].lower() in ("s", "p", "sp", "d", "f") and re.match(r"^\d+$", f[1]):
        s = f[0].lower()
        scale += {"s": [1.0], "p": [1.0] * 3, "sp": [1.0] * 4,
                  "d": [1.0] * 5 if pure_d else [1, 1, 1] + [3 ** -0.5] * 3,
                  "f": [1.0] * 7 if pure_f else [1, 1, 1] + [5 ** -0.5] * 6 + [15 ** -0.5]}[s]
head, mo = text.split("[MO]", 1)
mo = re.sub(r"(?m)^\s*(\d+)\s+(\S+)\s*$",
            lambda m: "%5d %20.12e" % (int(m.group(1)), float(m.group(2)) * scale[int(m.group(1)) - 1]), mo)
open(sys.argv[2], "w").write(head + "[MO]" + mo)
PY
    lattice="--box -5.23885476 5.23885476 -5.23885476 5.23885476 -5.23885476 5.23885476 --points 100 100 100"
    if [ $psi4 = 1 ]; then
        mkdir -p "$work/esp"
        {
            psi4_input benzene_esp "$benzene" "" | sed '/^set cubic_grid_/d'
            python3 - "$benzene" <<'PY'
import sys
xyz = [[float(v) / 0.52917721067 for v in l.split()[1:4]] for l in sys.argv[1].split("\n")]
over = [9.9 - max(abs(a[i]) for a in xyz) for i in range(3)]
print("set cubic_grid_spacing [0.2, 0.2, 0.2]")
print("set cubic_grid_overage [%.6f, %.6f, %.6f]" % tuple(over))
PY
        } >"$work/esp/input.in"
        # (psi4_input's own lattice, for about 100 nodes a side, is replaced by this one.)
        printf '%s\n' 'for i in range(2): timed("esp", ["esp"], [], 1)' 'timed("esp", ["esp"], [], 2)' \
            >>"$work/esp/input.in"
        (cd "$work/esp" && BENCH_CORES=$cores psi4 -n "$scf_threads" input.in -o output.txt \
            >/dev/null 2>&1) || echo "psi4 failed on the potential" >&2
        grep "^ *BENCH" "$work/esp/output.txt" | sed "s/^ *BENCH /psi4 cubeprop benzene /; s/\$/ s/"
        lattice=$(lattice_of "$work/esp/ESP.cube")
        echo "psi4 lattice of the potential: $lattice"
    fi
    # shellcheck disable=SC2086
    orvalis "benzene esp" "$molden" 1 "$one" --what esp $lattice
    # shellcheck disable=SC2086
    orvalis "benzene esp" "$molden" 2 "$cores" --what esp $lattice
    if [ $psi4 = 1 ]; then
        # The exact potential against cubeprop's density-fitted one at the nodes farther than
        # 0.5 bohr from every nucleus (next to one both are steep: 0.2 bohr of lattice misses
        # nothing there).
        python3 - "$work/esp/ESP.cube" "$work/orvalis.cube" <<'PY'
import math, sys
def read(f):
    lines = open(f).read().split("\n")
    natoms = int(lines[2].split()[0])
    origin = [float(v) for v in lines[2].split()[1:4]]
    n = [int(lines[3 + a].split()[0]) for a in range(3)]
    step = [float(lines[3 + a].split()[1 + a]) for a in range(3)]
    atoms = [[float(v) for v in lines[6 + i].split()[2:5]] for i in range(natoms)]
    values = [float(v) for l in lines[6 + natoms:] for v in l.split()]
    return origin, n, step, atoms, values
o, n, st, atoms, a = read(sys.argv[1])
b = read(sys.argv[2])[4]
diffs = []
at = 0
for i in range(n[0]):
    for j in range(n[1]):
        for k in range(n[2]):
            p = (o[0] + i * st[0], o[1] + j * st[1], o[2] + k * st[2])
            if min(math.dist(p, q) for q in atoms) > 0.5:
                diffs.append(abs(a[at] - b[at]))
            at += 1
diffs.sort()
print("exact against cubeprop's density-fitted ESP, %d nodes beyond 0.5 bohr of the nuclei: "
      "median %.1e, largest %.1e hartree/e" % (len(diffs), diffs[len(diffs) // 2], diffs[-1]))
PY
    fi
}
# The peptide: psi4's lattice of 95 x 79 x 97 nodes (1.5 A of margin; psi4 takes N - 1 steps
# where the extent over the spacing rounds up to N - 1). The SCF (density-fitted) runs unpinned
# on PSI4_SCF_THREADS threads; then psi4 pins itself to the first core of CORES, one thread, and
# alternates: cubeprop's orbital (timed around the call), orvalis-cli's orbital (the whole
# process, on the same core: it inherits the pinning), then the same for the density, RUNS
# times; medians, then one more run of each under /usr/bin/time for orvalis-cli's peak resident
# size. Both programs get the environment's OPENBLAS_CORETYPE as it is (with none, OpenBLAS picks
# its kernels itself, and orvalis-cli may run itself again with a better choice).
run_peptide() {
    local dir=$work/peptide
    mkdir -p "$dir"
    {
        echo "memory 2000 mb"
        echo "molecule m {"
        sed -n '/^0 1$/,/^}$/p' "$root/bench/peptide_631gd.in"
        cat <<'INPUT'
set basis 6-31G*
set puream false
set scf_type df
e, wfn = energy('scf', return_wfn=True)
import os, statistics, subprocess, time
bohr = 0.529177249
geometry = m.geometry().np
nodes = (95, 79, 97)
over = 2.835
extent = [geometry[:, a].max() - geometry[:, a].min() + 2 * over for a in range(3)]
set_options({"cubic_grid_overage": [over] * 3,
             "cubic_grid_spacing": [extent[a] / (nodes[a] - 1.5) for a in range(3)]})
os.sched_setaffinity(0, [int(os.environ["BENCH_CORE"])])
for task in os.listdir("/proc/self/task"):
    os.sched_setaffinity(int(task), [int(os.environ["BENCH_CORE"])])
set_num_threads(1)
def cubeprop_time(tasks, orbitals):
    set_options({"cubeprop_tasks": tasks, "cubeprop_orbitals": orbitals})
    t = time.perf_counter()
    cubeprop(wfn)
    return time.perf_counter() - t
def lattice(cube):
    lines = open(cube).read().split("\n")
    origin = [float(v) for v in lines[2].split()[1:4]]
    n = [int(lines[3 + a].split()[0]) for a in range(3)]
    step = [float(lines[3 + a].split()[1 + a]) for a in range(3)]
    box = []
    for a in range(3):
        box += ["%.9g" % (origin[a] * bohr), "%.9g" % ((origin[a] + (n[a] - 1) * step[a]) * bohr)]
    return ["--box"] + box + ["--points"] + [str(v) for v in n]
cubeprop_time(["density"], [])  # the lattice, and a first touch of everything
args = lattice("Dt.cube")
print_out("\nBENCH lattice %s\n" % " ".join(args))
def orvalis(what):
    t = time.perf_counter()
    subprocess.run([os.environ["BENCH_CLI"], "grid", "-mld", os.environ["BENCH_MOLDEN"], "--what"]
                   + what + args + ["--threads", "1", "--out", "orvalis.cube"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
times = {k: [] for k in ("psi4 orbital", "orvalis orbital", "psi4 density", "orvalis density")}
for r in range(int(os.environ["BENCH_RUNS"])):
    times["psi4 orbital"].append(cubeprop_time(["orbitals"], [104]))
    times["orvalis orbital"].append(orvalis(["orbital", "104"]))
    times["psi4 density"].append(cubeprop_time(["density"], []))
    times["orvalis density"].append(orvalis(["density"]))
for k, v in times.items():
    print_out("BENCH %s median %.3f s of %s\n" % (k, statistics.median(v), " ".join("%.3f" % x for x in v)))
for what in (["orbital", "104"], ["density"]):
    run = subprocess.run(["/usr/bin/time", "-f", "%M", os.environ["BENCH_CLI"], "grid", "-mld",
                          os.environ["BENCH_MOLDEN"], "--what"] + what + args
                         + ["--threads", "1", "--out", "orvalis.cube"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    print_out("BENCH orvalis %s peak %s KB\n" % (what[0], run.stderr.split()[-1]))
for q in ("orbital", "density"):
    print_out("BENCH ratio %s psi4/orvalis %.1f\n" % (q, statistics.median(times["psi4 " + q]) /
              statistics.median(times["orvalis " + q])))
INPUT
    } >"$dir/input.in"
    (cd "$dir" && BENCH_CORE=$one BENCH_CLI=$cli BENCH_RUNS=$runs \
        BENCH_MOLDEN=$root/bench/data/peptide_631gd.molden \
        psi4 -n "$scf_threads" input.in -o output.txt >/dev/null 2>&1) || echo "psi4 failed on the peptide" >&2
    grep "^ *BENCH" "$dir/output.txt" | sed "s/^ *BENCH /peptide /"
}
if [ $peptide_only = 1 ]; then
    [ $psi4 = 1 ] || { echo "the peptide's comparison runs inside psi4" >&2; exit 1; }
    run_peptide
    exit 0
fi

run_esp
[ $esp_only = 1 ] && exit 0

# cubeprop's one-thread runs of the density are repeated only for benzene: each takes long.
run_molecule benzene "$root/bench/data/benzene_631gd.molden" "$benzene" \
    "$(printf '%s\n' 'for i in range(3): timed("orbital", ["orbitals"], [21], 1)' \
        'timed("orbital", ["orbitals"], [21], 2)' 'timed("density", ["density"], [], 1)' \
        'timed("density", ["density"], [], 2)')" "orbital 21" density
run_molecule hexadecane "$root/bench/data/hexadecane_631gd.molden" "$hexadecane" \
    "$(printf '%s\n' 'timed("density", ["density"], [], 1)' 'timed("orbital", ["orbitals"], [65], 1)')" \
    density "orbital 65"
[ $psi4 = 1 ] && run_peptide

# Peak resident size against the lattice: the density of n-hexadecane on 100^3, 200^3 and
# 300^3 nodes (4, 32 and 108 MB of floats), written as .macu files.
for n in 100 200 300; do
    taskset -c "$cores" /usr/bin/time -v "$cli" grid -mld "$root/bench/data/hexadecane_631gd.molden" \
        --what density --points $n $n $n --threads 2 --out "$work/big.macu" >/dev/null 2>"$work/time.txt"
    echo "orvalis-cli hexadecane density $n^3 to .macu, 2 threads: peak" \
        "$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}') KB"
    rm -f "$work/big.macu"
done

# The evaluation alone, no file: bench_grid beside orvalis-cli, if built.
bench=$(dirname "$cli")/bench/bench_grid
if [ -x "$bench" ]; then
    taskset -c "$cores" "$bench" --benchmark_filter='fast:1' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep _median
fi
# The exact potential on the 50,000 vertices of a density isosurface: bench_esp, if built.
bench=$(dirname "$cli")/bench/bench_esp
if [ -x "$bench" ]; then
    taskset -c "$cores" "$bench" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true 2>/dev/null | grep _median
fi
