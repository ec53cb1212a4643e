// interact/plot_math.C: energy levels, IR spectra and vibration amplitudes, without GL.
#include "interact/plot_math.h"

#include <algorithm>
#include <cmath>

#include "qc/basis.h"

static int occupied(const MolecularOrbital &o) { return o.occ > 1.0e-6f; }

static void add_column(std::vector<EnergyLevel> &levels, const MolecularOrbital *orb, int n,
                       int beta)
{
    const size_t first = levels.size();
    for (int i = 0; i < n; i++)
        if (std::isfinite(orb[i].eigenvalue))
            levels.push_back({i, beta, orb[i].eigenvalue, occupied(orb[i]), 0, 1});
    std::stable_sort(
        levels.begin() + (long)first, levels.end(),
        [](const EnergyLevel &a, const EnergyLevel &b) { return a.energy < b.energy; });
    for (size_t i = first; i < levels.size();) {
        size_t j = i + 1;
        while (j < levels.size() && levels[j].energy - levels[j - 1].energy < DEGENERACY_TOLERANCE)
            j++;
        for (size_t k = i; k < j; k++) {
            levels[k].slot = (int)(k - i);
            levels[k].slots = (int)(j - i);
        }
        i = j;
    }
}

std::vector<EnergyLevel> energy_levels(const Mol *mol)
{
    std::vector<EnergyLevel> levels;
    if (!mol || !mol->alphaOrbital || mol->nMolecularOrbitals <= 0)
        return levels;
    add_column(levels, mol->alphaOrbital, mol->nMolecularOrbitals, 0);
    if (mol->alphaBeta && mol->betaOrbital)
        add_column(levels, mol->betaOrbital, mol->nMolecularOrbitals, 1);
    return levels;
}

void ir_spectrum(const Mol *mol, double fwhm, double lo, double hi, int n, double *out)
{
    if (n <= 0 || !out)
        return;
    std::fill(out, out + n, 0.0);
    if (!mol || !mol->vibration || fwhm <= 0.0)
        return;
    const double half2 = 0.25 * fwhm * fwhm;
    for (int k = 0; k < mol->n_frequencies; k++) {
        const double nu_k = mol->vibration[k].frequency, a = mol->vibration[k].ir_intensity;
        if (!std::isfinite(nu_k) || !std::isfinite(a) || a == 0.0)
            continue;
        for (int i = 0; i < n; i++) {
            const double nu = n > 1 ? lo + (hi - lo) * i / (n - 1) : lo, d = nu - nu_k;
            out[i] += a * half2 / (d * d + half2);
        }
    }
}

float vibration_amplitude_factor(const Vibration *vib, int natoms, float length)
{
    if (!vib || !vib->coord || natoms <= 0)
        return 0.0f;
    double largest = 0.0;
    for (int i = 0; i < natoms; i++) {
        const Vector &d = vib->coord[i];
        const double r = std::sqrt((double)d.x * d.x + (double)d.y * d.y + (double)d.z * d.z);
        if (std::isfinite(r))
            largest = std::max(largest, r);
    }
    return largest > 0.0 ? (float)(length / largest) : 0.0f;
}

int mode_near(const Mol *mol, double nu, double tolerance)
{
    if (!mol || !mol->vibration)
        return -1;
    int best = -1;
    double best_d = tolerance;
    for (int k = 0; k < mol->n_frequencies; k++) {
        const double d = std::fabs(mol->vibration[k].frequency - nu);
        if (d <= best_d) {
            best = k;
            best_d = d;
        }
    }
    return best;
}
