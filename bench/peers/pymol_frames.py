# bench/peers/pymol_frames.py: PyMOL's frame time for the same turn the orvalis probe makes.
# pymol -q -i -x -W 736 -H 718 FILE bench/peers/pymol_frames.py -- MODEL FRAMES [DISTANCE]
# (MODEL: lines sticks spheres ball; DISTANCE scales the camera distance after cmd.orient(), so
# that the molecule covers as many pixels as in orvalis's window; -H 718 gives a 736 x 736 scene.)
#
# cmd.refresh() only issues the drawing: Mesa renders it later, and the script runs before PyMOL's
# main loop swaps. Each frame is therefore timed as orvalis's probe times its own: turn, redraw,
# glFinish, swap. PYMOL_FRAMES_CHECK=1 reads every frame back before the swap and prints its
# viewport, a hash and the number of lit pixels, to show that each frame is a new picture.
import ctypes, hashlib, os, sys, time
from pymol import cmd

model = sys.argv[1] if len(sys.argv) > 1 else "sticks"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 10
distance = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
check = os.environ.get("PYMOL_FRAMES_CHECK") == "1"
gl = ctypes.CDLL("libGL.so.1")
gl.glXGetCurrentDisplay.restype = ctypes.c_void_p
gl.glXGetCurrentDrawable.restype = ctypes.c_ulong
gl.glXSwapBuffers.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

cmd.hide("everything")
if model == "ball":
    cmd.show("sticks"); cmd.show("spheres"); cmd.set("sphere_scale", 0.25)
else:
    cmd.show(model)
cmd.orient()
if distance != 1.0:
    v = list(cmd.get_view())
    d = -v[11] * (distance - 1.0)
    v[11] -= d; v[15] += d; v[16] += d
    cmd.set_view(v)


def frame():
    cmd.turn("y", 2)
    cmd.refresh()
    gl.glFinish()


def show(i):
    vp = (ctypes.c_int * 4)()
    gl.glGetIntegerv(0x0BA2, vp)  # GL_VIEWPORT
    w, h = vp[2], vp[3]
    buf = (ctypes.c_ubyte * (w * h * 4))()
    gl.glReadBuffer(0x0405)  # GL_BACK
    gl.glReadPixels(0, 0, w, h, 0x1908, 0x1401, buf)  # GL_RGBA, GL_UNSIGNED_BYTE
    b = bytes(buf)
    lit = sum(1 for k in range(0, len(b), 4) if b[k] or b[k + 1] or b[k + 2])
    print("pymol check frame %d viewport %dx%d md5 %s lit %d"
          % (i, w, h, hashlib.md5(b).hexdigest()[:12], lit))


def swap():
    gl.glXSwapBuffers(gl.glXGetCurrentDisplay(), gl.glXGetCurrentDrawable())


frame(); swap()  # what is built once is built before the timed frames
times = []
for i in range(frames):
    t0 = time.perf_counter()
    frame()
    t1 = time.perf_counter()
    if check:
        show(i)
    t2 = time.perf_counter()
    swap()
    times.append((t1 - t0 + time.perf_counter() - t2) * 1000.0)
times.sort()
n = len(times)
med = times[n // 2] if n % 2 else 0.5 * (times[n // 2 - 1] + times[n // 2])
print("pymol %s frames %d median_ms %.2f min_ms %.2f max_ms %.2f" % (model, n, med, times[0], times[-1]))
cmd.quit()
