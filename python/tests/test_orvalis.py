"""Tests of the Python module orvalis against cclib and orvalis-cli.

Run by ctest (label model) with PYTHONPATH on build/python, ORVALIS_CLI naming orvalis-cli and
ORVALIS_TEST_DATA the folder tests/data.
"""
import gc
import json
import os
import subprocess
import sys

import numpy as np
import pytest

import orvalis

DATA = os.environ.get("ORVALIS_TEST_DATA",
                      os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data"))
CLI = os.environ.get("ORVALIS_CLI", "orvalis-cli")
REAL = os.path.join(DATA, "real")
WATER = os.path.join(REAL, "gaussian", "g09_qp2_h2o_ccpvdz_gfprint.log")
HARTREE_EV = 27.21138505  # cclib's conversion factor

# Files with a basis and orbitals (option, path below tests/data/real).
WAVEFUNCTIONS = [
    ("gau", "gaussian/g09_qp2_h2o_ccpvdz_gfprint.log"),
    ("gau", "gaussian/g16_dvb_sp_sto3g_gfinput.out"),
    ("gau", "gaussian/g03_cda_BH3_631gs_gfinput.log"),
    ("gam", "gamess/gamess2004_exam01.out"),
    ("gam", "gamess/gamess2005_exam02_uhf.log"),
    ("gam", "gamess/firefly8_h2o_opt.log"),
]
# Files compared with cclib: those with orbitals and some without a basis.
CCLIB_FILES = WAVEFUNCTIONS + [
    ("gau", "gaussian/g98_water_zmatrix_nosym.log"),
    ("gam", "gamess/gamess1999_CN_ir.out"),
    ("gam", "gamess/gamess2006_nh3_ts_ir.out"),
    ("gau", "gaussian/g09_irc_point.log"),
]


def cli(*args, stdin=None):
    out = subprocess.run([CLI] + list(args), capture_output=True, text=True, input=stdin,
                         check=False)
    assert out.returncode == 0, out.stderr
    return out.stdout


@pytest.mark.parametrize("option,name", CCLIB_FILES)
def test_read_agrees_with_cclib(option, name):
    cclib = pytest.importorskip("cclib")
    path = os.path.join(REAL, name)
    m = orvalis.read(path, type=option)[-1]
    theirs = cclib.io.ccread(path)
    assert list(m.atomic_numbers) == [int(z) for z in theirs.atomnos]
    np.testing.assert_allclose(m.coordinates, theirs.atomcoords[-1], atol=1e-4)
    if m.energy is not None and hasattr(theirs, "scfenergies"):
        assert m.energy == pytest.approx(theirs.scfenergies[-1] / HARTREE_EV, abs=1e-5)
    if m.orbitals and m.orbitals[0].coefficients is not None:
        for orbitals in m.orbitals:
            spin = 1 if orbitals.spin == "beta" else 0
            ev = theirs.moenergies[min(spin, len(theirs.moenergies) - 1)]
            expected = np.array([ev[n - 1] for n in orbitals.numbers]) / HARTREE_EV
            np.testing.assert_allclose(orbitals.energies, expected, atol=1e-5)
        assert m.n_basis_functions == theirs.nbasis
    if len(m.steps) > 1:
        # Optimisations: cclib's geometries are ours in order (Firefly prints the last again).
        assert len(m.steps) >= len(theirs.atomcoords)
        for ours_step, their_step in zip(m.steps, theirs.atomcoords):
            np.testing.assert_allclose(ours_step, their_step, atol=1e-4)
    their_freqs = np.abs(getattr(theirs, "vibfreqs", np.zeros(0)))
    if option == "gau":
        np.testing.assert_allclose(m.frequencies, their_freqs, atol=0.01)
    else:  # GAMESS prints translations and rotations among its modes: cclib's are among ours
        assert all(np.min(np.abs(m.frequencies - f)) <= 0.01 for f in their_freqs)
    assert m.modes.shape == (len(m.frequencies), len(m.symbols), 3)


def test_read_guesses_type_and_gives_records():
    (m,) = orvalis.read(WATER)  # .log: the Gaussian reader, named in the file
    assert m.symbols == ["H", "O", "H"]
    assert m.coordinates.shape == (3, 3)
    assert m.normalisation["convention"] == "standard"
    assert m.normalisation["max_deviation"] < 1e-4
    assert sorted(map(tuple, m.bonds)) == [(0, 1), (1, 2)]
    assert list(m.bond_orders) == [1, 1]
    (alpha,) = m.orbitals
    assert alpha.coefficients.shape == (24, 24)
    assert sum(len(s.exponents) for s in m.basis) > 24
    assert {s.centre for s in m.basis} == {0, 1, 2}
    gamess = orvalis.read(os.path.join(REAL, "gamess", "gamess2004_exam01.out"))[-1]
    assert gamess.orbitals[0].coefficients is not None


def test_trajectory_steps():
    ms = orvalis.read(os.path.join(REAL, "xyz", "orca_example_MEP_trj.xyz"), type="mxyz")
    steps = ms[-1].steps
    assert len(steps) > 1
    info = json.loads(cli("info", "-mxyz", os.path.join(REAL, "xyz", "orca_example_MEP_trj.xyz")))
    assert len(steps) == info["trajectory"]["ntotalsteps"]
    assert all(s.shape == (len(ms[-1].symbols), 3) for s in steps)


def test_errors_raise_read_error_with_the_message(tmp_path):
    with pytest.raises(orvalis.ReadError, match="/no/such/file.log"):
        orvalis.read("/no/such/file.log")
    empty = tmp_path / "empty.log"
    empty.write_text("")
    with pytest.raises(orvalis.ReadError) as caught:
        orvalis.read(str(empty), type="gau")
    assert str(caught.value)  # the reader's message, not an empty one
    truncated = tmp_path / "cut.log"
    text = open(WATER).read()
    truncated.write_text(text[:len(text) // 3])
    try:
        got = orvalis.read(str(truncated), type="gau")
        assert all(m.coordinates.shape[1] == 3 for m in got)
    except orvalis.ReadError as error:
        assert str(error)
    binary = tmp_path / "noise.xyz"
    binary.write_bytes(bytes(range(256)) * 16)
    with pytest.raises(orvalis.ReadError):
        orvalis.read(str(binary))
    with pytest.raises(ValueError, match="unknown file type"):
        orvalis.read(WATER, type="nonsense")
    with pytest.raises(orvalis.ReadError):
        orvalis.read_grid(str(empty))


def test_molecule_outlives_its_list():
    ms = orvalis.read(WATER)
    m = ms[0]
    points = np.array([[0.1, 0.2, 0.3], [0.0, 0.5, -0.2]])
    before = m.evaluate(points, index=5)
    del ms
    gc.collect()
    # Other molecules come and go; the kept one still evaluates itself.
    other = orvalis.read(os.path.join(REAL, "gamess", "gamess2004_exam01.out"))
    other[-1].evaluate(points, what="density")
    del other
    gc.collect()
    np.testing.assert_array_equal(m.evaluate(points, index=5), before)
    assert m.symbols == ["H", "O", "H"]


UHF = os.path.join(REAL, "gamess", "gamess2005_exam02_uhf.log")


@pytest.mark.parametrize("option,path,what,index,spin,flags", [
    ("gau", WATER, "orbital", 5, "alpha", []),
    ("gau", WATER, "density", None, "alpha", []),
    ("gau", WATER, "mep", None, "alpha", []),
    ("gau", WATER, "esp", None, "alpha", []),
    ("gam", UHF, "orbital", 3, "beta", ["--beta"]),
    ("gam", UHF, "spin", None, "alpha", []),
])
def test_points_agree_with_cli_values(option, path, what, index, spin, flags):
    m = orvalis.read(path, type=option)[-1]
    rng = np.random.default_rng(7)
    points = rng.uniform(-2, 2, size=(50, 3)).astype(np.float32).astype(np.float64)
    text = "\n".join("%.9g %.9g %.9g" % tuple(p) for p in points) + "\n"
    ours = m.evaluate(points, what=what, index=index, spin=spin)
    args = ["values", "-" + option, path, "--what", what] + ([str(index)] if index else [])
    theirs = cli(*(args + flags), stdin=text).split()
    assert ["%.10g" % v for v in ours] == theirs
    assert len(set(theirs)) > 1


@pytest.mark.parametrize("what,extra", [("orbital", ["5"]), ("density", []), ("orbital", ["7"]),
                                        ("esp", [])])
def test_grid_is_the_cli_grid_byte_for_byte(tmp_path, what, extra):
    m = orvalis.read(WATER)[0]
    grid = m.grid(what=what, index=int(extra[0]) if extra else None, spacing=0.15, threads=2)
    ours, theirs = tmp_path / "py.cube", tmp_path / "cli.cube"
    grid.write_cube(str(ours))
    cli("grid", "-gau", WATER, "--what", what, *extra, "--spacing", "0.15", "--out",
        str(theirs))
    assert ours.read_bytes() == theirs.read_bytes()
    # The lattice's own points give the same values through evaluate.
    values = m.evaluate(grid.points, what=what, index=int(extra[0]) if extra else None)
    np.testing.assert_array_equal(values.astype(np.float32), grid.values.ravel())
    # A box and node counts of one's own.
    box = (-1.0, 1.0, -1.5, 1.5, -1.0, 0.8)
    grid = m.grid(what=what, index=int(extra[0]) if extra else None, box=box, points=(9, 11, 13))
    assert grid.values.shape == (9, 11, 13)
    grid.write_cube(str(ours))
    cli("grid", "-gau", WATER, "--what", what, *extra, "--box", *map(str, box), "--points",
        "9", "11", "13", "--out", str(theirs))
    assert ours.read_bytes() == theirs.read_bytes()


def test_grid_files_read_back(tmp_path):
    m = orvalis.read(WATER)[0]
    grid = m.grid(index=5, spacing=0.2)
    grid.write_macu(str(tmp_path / "g.macu"))
    back = orvalis.read_grid(str(tmp_path / "g.macu"))
    np.testing.assert_array_equal(back.values, grid.values)
    np.testing.assert_allclose(back.origin, grid.origin)
    # A failed write leaves the good file in place.
    with pytest.raises(ValueError):
        grid.write_cube(str(tmp_path / "missing" / "g.cube"))
    grid.write_cube(str(tmp_path / "g.cube"))
    good = (tmp_path / "g.cube").read_bytes()
    # The temporary file beside it cannot be made (a folder has its name): the write fails
    # and the cube already there stays as it was.
    (tmp_path / "g.cube.orvalis-part").mkdir()
    with pytest.raises(ValueError):
        m.grid(index=4, spacing=0.2).write_cube(str(tmp_path / "g.cube"))
    assert (tmp_path / "g.cube").read_bytes() == good


@pytest.mark.parametrize("cutoff,both", [(0.05, True), (0.02, False), (0.3, True)])
def test_isosurface_counts_equal_cli_iso(tmp_path, cutoff, both):
    m = orvalis.read(WATER)[0]
    path = str(tmp_path / "homo.cube")
    m.grid(index=5, spacing=0.1).write_cube(path)
    theirs = json.loads(cli("iso", path, "--cutoff", str(cutoff),
                            *(["--both-signs"] if both else [])))["surfaces"]
    ours = orvalis.read_grid(path).isosurface(cutoff, both_signs=both)
    ours = ours if both else [ours]
    assert len(ours) == len(theirs)
    for s, t in zip(ours, theirs):
        vertices, normals, triangles = s
        assert (len(vertices), len(triangles)) == (t["points"], t["triangles"])
        assert normals.shape == vertices.shape
        assert triangles.max() < len(vertices)
        assert s.volume == pytest.approx(t["volume"], rel=1e-12)
        assert s.cutoff == pytest.approx(t["cutoff"])
    # The grid itself, as the exact floats of its .macu file give it to orvalis-cli iso.
    grid = m.grid(index=5, spacing=0.12)
    grid.write_macu(str(tmp_path / "homo.macu"))
    theirs = json.loads(cli("iso", str(tmp_path / "homo.macu"), "--cutoff", str(cutoff),
                            *(["--both-signs"] if both else [])))["surfaces"]
    ours = grid.isosurface(cutoff, both_signs=both)
    ours = ours if both else [ours]
    assert [(len(s.vertices), len(s.triangles)) for s in ours] == \
        [(t["points"], t["triangles"]) for t in theirs]


def test_bad_arguments():
    m = orvalis.read(WATER)[0]
    with pytest.raises(IndexError):
        m.evaluate(np.zeros((1, 3)), index=999)
    with pytest.raises(ValueError):
        m.evaluate(np.zeros((4, 2)))
    with pytest.raises(ValueError):
        m.evaluate(np.zeros((1, 3)), what="colour")
    with pytest.raises(ValueError, match="no beta orbitals"):
        m.evaluate(np.zeros((1, 3)), spin="beta")
    with pytest.raises(ValueError, match="bad box"):
        m.grid(box=(1, 0, 0, 1, 0, 1))
    assert m.evaluate(np.zeros((0, 3))).shape == (0,)


def test_docstrings_everywhere():
    names = [orvalis.read, orvalis.read_grid, orvalis.file_types, orvalis.ReadError, orvalis.Molecule,
             orvalis.Grid, orvalis.Isosurface, orvalis.Shell, orvalis.Orbitals]
    for cls in (orvalis.Molecule, orvalis.Grid, orvalis.Isosurface, orvalis.Shell,
                orvalis.Orbitals):
        names += [getattr(cls, n) for n in vars(cls) if not n.startswith("_")]
    assert all((n.__doc__ or "").strip() for n in names)


def test_threads_take_turns_and_each_gets_its_molecule():
    import threading
    water = orvalis.read(WATER)[0]
    gamess = orvalis.read(os.path.join(REAL, "gamess", "gamess2004_exam01.out"))[-1]
    points = np.random.default_rng(3).uniform(-2, 2, size=(2000, 3))
    expected = {"w": water.evaluate(points, what="density"),
                "g": gamess.evaluate(points, what="density")}
    got, failures = {"w": [], "g": []}, []

    def work(key, molecule):
        try:
            for _ in range(10):
                got[key].append(molecule.evaluate(points, what="density"))
                molecule.grid(index=None, spacing=0.4)
        except Exception as error:  # reported below, not lost in the thread
            failures.append(error)

    threads = [threading.Thread(target=work, args=(k, m)) for k, m in
               (("w", water), ("g", gamess), ("w", water))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    assert len(got["w"]) == 20 and len(got["g"]) == 10
    for key, values in got.items():
        for v in values:
            np.testing.assert_array_equal(v, expected[key])
    assert not np.array_equal(expected["w"], expected["g"])


@pytest.mark.parametrize("what,index", [("orbital", 5), ("density", None), ("mep", None),
                                        ("esp", None)])
def test_scattered_points_on_threads_are_the_one_thread_values(what, index):
    m = orvalis.read(WATER)[0]
    points = np.random.default_rng(11).uniform(-3, 3, size=(3001, 3))
    one = m.evaluate(points, what=what, index=index, threads=1)
    for threads in (2, 3, 0):
        np.testing.assert_array_equal(m.evaluate(points, what=what, index=index,
                                                 threads=threads), one)
    text = "\n".join("%.9g %.9g %.9g" % tuple(p) for p in points.astype(np.float32)) + "\n"
    theirs = cli("values", "-gau", WATER, "--what", what, *([str(index)] if index else []),
                 stdin=text).split()
    assert ["%.10g" % v for v in one] == theirs


def test_example_saves_the_homo_cube_of_the_cli(tmp_path):
    example = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "homo_lobes.py")
    out = subprocess.run([sys.executable, example, WATER, str(tmp_path / "homo.cube"), "0.05"],
                         capture_output=True, text=True, check=True).stdout
    assert "HOMO is orbital 5" in out
    assert out.count("lobe at") == 2
    cli("grid", "-gau", WATER, "--what", "orbital", "5", "--spacing", "0.1", "--out",
        str(tmp_path / "cli.cube"))
    assert (tmp_path / "homo.cube").read_bytes() == (tmp_path / "cli.cube").read_bytes()
