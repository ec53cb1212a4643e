#!/usr/bin/env bash
# Checks that two builds of orvalis-cli read files alike: `info OPTION FILE` of both, for every
# file under the given directories and every file-type option the usage lists, must give the
# same standard output, the same standard error and the same exit status, byte for byte.
#   bench/same_documents.sh NEW-orvalis-cli OLD-orvalis-cli [DIR...]
# DIRs default to tests/data and /work/shared/data. JOBS (default 4) runs at a time; each run
# is given TIMEOUT seconds (default 60). Prints the pairs that differ and a count; exits 1 if any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
new=${1:?NEW orvalis-cli}
old=${2:?OLD orvalis-cli}
shift 2
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$root/tests/data" /work/shared/data)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-same-XXXXXX")
trap 'rm -rf "$work"' EXIT

# the file-type options, from the usage text ("  -xyz, -sxyz   ...")
{ "$new" 2>&1 || true; } | sed -n 's/^  \(-[a-z][a-z, -]*\)  .*/\1/p' | tr ',' '\n' | tr -d ' ' |
    grep . >"$work/options"
find "${dirs[@]}" -type f ! -name 'SOURCES*' | sort >"$work/files"
while read -r f; do
    while read -r o; do printf '%s\t%s\n' "$o" "$f"; done <"$work/options"
done <"$work/files" >"$work/pairs"

export new old work
export TIMEOUT=${TIMEOUT:-60}
compare_one() {
    local o=$1 f=$2 id
    id=$(printf '%s %s' "$o" "$f" | md5sum | cut -c1-16)
    local a=$work/$id.a b=$work/$id.b sa=0 sb=0
    (cd "$work" && timeout "$TIMEOUT" "$new" info "$o" "$f" >"$a.out" 2>"$a.err") || sa=$?
    (cd "$work" && timeout "$TIMEOUT" "$old" info "$o" "$f" >"$b.out" 2>"$b.err") || sb=$?
    if [ "$sa" != "$sb" ] || ! cmp -s "$a.out" "$b.out" || ! cmp -s "$a.err" "$b.err"; then
        echo "DIFFERENT: info $o $f (status $sa against $sb)"
    fi
    rm -f "$a.out" "$a.err" "$b.out" "$b.err"
}
export -f compare_one
tr '\t' '\0' <"$work/pairs" | xargs -0 -n 2 -P "${JOBS:-4}" bash -c 'compare_one "$0" "$1"' \
    >"$work/report"
sort "$work/report"
pairs=$(wc -l <"$work/pairs")
differ=$(grep -c '^DIFFERENT' "$work/report" || true)
echo "$pairs pairs of file and option ($(wc -l <"$work/files") files, $(wc -l <"$work/options") options): $differ different"
[ "$differ" -eq 0 ]
