# bench/peers/pymol_surface.py: PyMOL's frame time for the surface bench_surfdraw draws: a
# sphere of 1000 x 500 quadrilaterals (1,000,000 triangles, 501,000 vertices, radius 8 A) as
# a compiled graphics object, turned 2 degrees about y per frame as the orvalis probe does.
# pymol -cq bench/peers/pymol_surface.py -- STYLE FRAMES   (STYLE: solid flat mesh dots)
import sys, time
import numpy as np
from pymol import cmd, cgo

style = sys.argv[1] if len(sys.argv) > 1 else "solid"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 10
LON, LAT, R = 1000, 500, 8.0

theta = np.pi * np.arange(LAT + 1) / LAT
phi = 2.0 * np.pi * np.arange(LON) / LON
n = np.stack([np.outer(np.sin(theta), np.cos(phi)), np.outer(np.sin(theta), np.sin(phi)),
              np.outer(np.cos(theta), np.ones(LON))], axis=-1).reshape(-1, 3)
v = R * n
i, j = np.meshgrid(np.arange(LAT), np.arange(LON), indexing="ij")
a = (i * LON + j).ravel()
b = (i * LON + (j + 1) % LON).ravel()
c, d = a + LON, b + LON
tri = np.concatenate([np.stack([a, c, b], 1), np.stack([b, c, d], 1)])


def interleave(op_vertex, points, op_normal=None, normals=None):
    """CGO words: (NORMAL nx ny nz) VERTEX x y z for every point."""
    k = 8 if normals is not None else 4
    out = np.empty((len(points), k))
    if normals is not None:
        out[:, 0] = op_normal
        out[:, 1:4] = normals
    out[:, k - 4] = op_vertex
    out[:, k - 3:] = points
    return out.ravel().tolist()


words = [cgo.COLOR, 0.6, 0.6, 0.9]
if style == "solid":
    corners = tri.ravel()
    words += [cgo.BEGIN, cgo.TRIANGLES]
    words += interleave(cgo.VERTEX, v[corners], cgo.NORMAL, n[corners])
elif style == "flat":
    p = v[tri]
    fn = np.cross(p[:, 1] - p[:, 0], p[:, 2] - p[:, 0])
    fn /= np.maximum(np.linalg.norm(fn, axis=1), 1e-30)[:, None]
    words += [cgo.BEGIN, cgo.TRIANGLES]
    words += interleave(cgo.VERTEX, p.reshape(-1, 3), cgo.NORMAL, np.repeat(fn, 3, axis=0))
elif style == "mesh":
    e = np.concatenate([tri[:, [0, 1]], tri[:, [1, 2]], tri[:, [2, 0]]])
    e = np.unique(np.sort(e, axis=1), axis=0)  # every edge once
    words += [cgo.BEGIN, cgo.LINES]
    words += interleave(cgo.VERTEX, v[e.ravel()])
else:
    words += [cgo.BEGIN, cgo.POINTS]
    words += interleave(cgo.VERTEX, v)
words += [cgo.END]

cmd.viewport(736, 736)
cmd.load_cgo(words, "sphere")
cmd.orient("sphere")
cmd.refresh()
cmd.turn("y", 2)
cmd.refresh()
times = []
for f in range(frames):
    t0 = time.perf_counter()
    cmd.turn("y", 2)
    cmd.refresh()
    times.append((time.perf_counter() - t0) * 1000.0)
times.sort()
m = len(times)
med = times[m // 2] if m % 2 else 0.5 * (times[m // 2 - 1] + times[m // 2])
print("pymol surface %s frames %d median_ms %.2f min_ms %.2f max_ms %.2f" % (style, m, med, times[0], times[-1]))
cmd.quit()
