# bench/peers/pymol_frames.py: PyMOL's frame time for the same turn the orvalis probe makes.
# pymol -q FILE bench/peers/pymol_frames.py -- MODEL FRAMES   (MODEL: lines sticks spheres ball)
import sys, time
from pymol import cmd

model = sys.argv[1] if len(sys.argv) > 1 else "sticks"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 10
cmd.viewport(736, 736)
cmd.hide("everything")
if model == "ball":
    cmd.show("sticks"); cmd.show("spheres"); cmd.set("sphere_scale", 0.25)
else:
    cmd.show(model)
cmd.orient()
cmd.refresh()
cmd.turn("y", 2); cmd.refresh()
times = []
for i in range(frames):
    t0 = time.perf_counter()
    cmd.turn("y", 2)
    cmd.refresh()
    times.append((time.perf_counter() - t0) * 1000.0)
times.sort()
n = len(times)
med = times[n // 2] if n % 2 else 0.5 * (times[n // 2 - 1] + times[n // 2])
print("pymol %s frames %d median_ms %.2f min_ms %.2f max_ms %.2f" % (model, n, med, times[0], times[-1]))
cmd.quit()
