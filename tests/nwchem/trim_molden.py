#!/usr/bin/env python3
"""Writes a Molden file with the occupied orbitals of SOURCE only (and the orbitals numbered in
KEEP, counted per spin from 1), so that test fixtures stay small: trim_molden.py SOURCE TARGET
[KEEP]."""
import sys

source, target = sys.argv[1], sys.argv[2]
keep = {int(w) for w in (sys.argv[3] if len(sys.argv) > 3 else '').split(',') if w.strip()}
text = open(source).read()
head, mo = text.split('[MO]\n', 1)
blocks, current = [], []
for line in mo.splitlines(keepends=True):
    if line.lstrip().startswith('Sym=') and current:
        blocks.append(current)
        current = []
    current.append(line)
blocks.append(current)
out, counts = [], {'Alpha': 0, 'Beta': 0}
for b in blocks:
    spin = 'Beta' if any('Beta' in l for l in b if 'Spin=' in l) else 'Alpha'
    occ = float([l for l in b if 'Occup=' in l][0].split('=')[1])
    counts[spin] += 1
    if occ > 0 or counts[spin] in keep:
        out.extend(b)
open(target, 'w').write(head + '[MO]\n' + ''.join(out))
