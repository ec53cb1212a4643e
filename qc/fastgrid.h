// qc/fastgrid.h: the fast path of grid evaluation for Gaussian-kind orbitals, densities, spin
// densities and the point-charge potential: primitives screened per lattice row, exponentials
// and monomials separated by axis, matrix products (BLAS) for several orbitals or a density
// matrix, planes spread over threads; and the fixed-format text of cube files. The point
// evaluators of qc/evaluate.C stay the reference it is tested against.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

#include "qc/calc.h"
#include "qc/evaluate.h"

// 1 when the fast path computes the quantity of `evaluation` (as prepare_evaluation chose it
// for the current molecule, with its density matrix in place).
int fastgrid_applies(const Evaluation &evaluation);
// Evaluates the quantity of `evaluation` (calculation key `key`) on the lattice whose fastest,
// middle and slowest axes run over the coordinates given (`order`: GRID_X_FASTEST or
// GRID_Z_FASTEST) and hands the planes to `sink` in order, calling grid_progress after each.
// `threads` workers (0: one per hardware core); every node gets the same arithmetic whatever their
// number. 1 when all were taken.
int fastgrid_run(const Evaluation &evaluation, int key, const float *fast, int nfast,
                 const float *mid, int nmid, const float *slow, int nslow, int order, int threads,
                 const GridSink *sink);
// The loops fastgrid_run takes on this machine: "avx512" (AVX-512 F, DQ, BW and VL), "avx2"
// (AVX2 and FMA) where the CPU has them, else "portable"; ORVALIS_SIMD=avx2 in the environment
// stops at "avx2", ORVALIS_SIMD=0 keeps "portable". All give the same bytes.
const char *fastgrid_kernel(void);
// The OPENBLAS_CORETYPE that gives the loaded OpenBLAS its best kernels on this CPU where its own
// choice at load time is known to fall short; nullptr everywhere else (another BLAS, another CPU,
// or OpenBLAS already on other kernels than its Haswell fallback).
const char *fastgrid_blas_coretype(void);
// Worker threads that `threads` stands for on this machine.
int fastgrid_thread_count(int threads);
// Planes 0 ... nplanes-1 of a lattice (`plane_size` floats each) computed by compute(worker, k,
// plane) on `workers` threads (worker 0 is the calling thread, which also hands the planes to
// `sink` in order and calls grid_progress after each; `start`, when given, runs first on every
// other worker's thread). At most 2 workers planes are held. 1 when the sink took them all.
int fastgrid_planes(int nplanes, size_t plane_size, int workers,
                    const std::function<void(int worker, int k, float *plane)> &compute,
                    const GridSink *sink, const std::function<void(int worker)> &start = nullptr);

// The 13 characters printf("%13.5E", value) gives, without a terminator; the same bytes for
// every double (the rare decimal ties and values outside 1e-99 ... 1e99, infinities and NaN
// go through snprintf itself).
void format_e13_5(double value, char *out);
// `rows` rows of `per_row` values as a Gaussian cube file holds them: "%13.5E" each, a line
// break after every sixth value of a row and at its end. Returns the bytes written into
// `text`, which must hold cube_rows_bytes(rows, per_row).
size_t format_cube_rows(const float *values, int rows, int per_row, char *text);
size_t cube_rows_bytes(int rows, int per_row);
// The head of a Gaussian cube file of the lattice over `extent` (x1, x2, y1, y2, z1, z2 in
// Angstrom) with `counts` nodes: the title, a comment line, the origin and the three axis steps
// in bohr and the atoms of `mol` (none when null). 1 when written.
int write_cube_header(FILE *fp, const char *title, const float *extent, const int *counts,
                      const Mol *mol);
