// bench/ses_reference.C: the volume inside the molecular (solvent-excluded) surface by Monte
// Carlo, straight from its definition and independent of surface/molsurf.C: a point is inside
// when no probe centre outside every expanded sphere (radius r + probe) comes closer than the
// probe radius, i.e. when its distance to the region outside the union of the expanded spheres
// is at least the probe radius. That distance is the least over the union's boundary points
// nearest to it: radial projections onto the spheres, nearest points of the circles where two
// spheres meet and the points where three meet, each counted only outside every other sphere.
//   g++ -O2 -o ses_reference bench/ses_reference.C
//   ses_reference PROBE SAMPLES < spheres.xyzr      (lines "x y z r"; prints volume +- 1 sigma)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double nrm(V a) { return sqrt(dot(a, a)); }
int main(int argc, char **argv)
{
    double rp = atof(argv[1]);
    long N = atol(argv[2]);
    std::vector<V> c;
    std::vector<double> R;
    double x, y, z, r;
    while (scanf("%lf %lf %lf %lf", &x, &y, &z, &r) == 4) {
        c.push_back({x, y, z});
        R.push_back(r + rp);
    }
    int n = c.size();
    V lo = c[0], hi = c[0];
    double maxR = 0;
    for (int i = 0; i < n; i++) {
        lo = {std::min(lo.x, c[i].x), std::min(lo.y, c[i].y), std::min(lo.z, c[i].z)};
        hi = {std::max(hi.x, c[i].x), std::max(hi.y, c[i].y), std::max(hi.z, c[i].z)};
        maxR = std::max(maxR, R[i]);
    }
    lo = lo - V{maxR, maxR, maxR};
    hi = hi + V{maxR, maxR, maxR};
    double cell = maxR + rp;
    int dx = (hi.x - lo.x) / cell + 1, dy = (hi.y - lo.y) / cell + 1, dz = (hi.z - lo.z) / cell + 1;
    std::vector<std::vector<int>> g(dx * dy * dz);
    auto ci = [&](V p, int &a, int &b, int &cc) {
        a = (p.x - lo.x) / cell;
        b = (p.y - lo.y) / cell;
        cc = (p.z - lo.z) / cell;
    };
    for (int i = 0; i < n; i++) {
        int a, b, cc;
        ci(c[i], a, b, cc);
        g[(cc * dy + b) * dx + a].push_back(i);
    }
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> U(0, 1);
    long inside = 0;
    double vol = (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
    std::vector<int> nb;
    for (long s = 0; s < N; s++) {
        V p = {lo.x + U(rng) * (hi.x - lo.x), lo.y + U(rng) * (hi.y - lo.y),
               lo.z + U(rng) * (hi.z - lo.z)};
        int a, b, cc;
        ci(p, a, b, cc);
        nb.clear();
        // spheres that matter: any sphere within reach of the ball B(p, rp) (+ margin for validity
        // tests)
        for (int k = std::max(0, cc - 2); k <= std::min(dz - 1, cc + 2); k++)
            for (int j = std::max(0, b - 2); j <= std::min(dy - 1, b + 2); j++)
                for (int i = std::max(0, a - 2); i <= std::min(dx - 1, a + 2); i++)
                    for (int q : g[(k * dy + j) * dx + i])
                        if (nrm(c[q] - p) < R[q] + rp + 2 * maxR)
                            nb.push_back(q);
        auto out = [&](V q, int i1, int i2, int i3) {
            for (int t : nb) {
                if (t == i1 || t == i2 || t == i3)
                    continue;
                if (nrm(q - c[t]) < R[t] - 1e-9)
                    return false;
            }
            return true;
        };
        bool inU = false;
        for (int t : nb)
            if (nrm(p - c[t]) < R[t]) {
                inU = true;
                break;
            }
        if (!inU)
            continue; // outside SES
        double best = 1e9;
        std::vector<int> close;
        for (int t : nb)
            if (nrm(p - c[t]) < R[t] + rp)
                close.push_back(t);
        for (int i : close) {
            V d = p - c[i];
            double L = nrm(d);
            V q = c[i] + (R[i] / L) * d;
            double dist = R[i] - L;
            if (dist < best && out(q, i, -1, -1))
                best = dist;
        }
        if (best >= rp) {
            for (size_t ii = 0; ii < close.size() && best >= rp; ii++)
                for (size_t jj = ii + 1; jj < close.size() && best >= rp; jj++) {
                    int i = close[ii], j = close[jj];
                    V e = c[j] - c[i];
                    double D = nrm(e);
                    if (D >= R[i] + R[j] || D <= fabs(R[i] - R[j]))
                        continue;
                    V ax = (1 / D) * e;
                    double ai = (D * D + R[i] * R[i] - R[j] * R[j]) / (2 * D);
                    double rt = sqrt(R[i] * R[i] - ai * ai);
                    V t = c[i] + ai * ax;
                    V w = p - t;
                    V rad = w - dot(w, ax) * ax;
                    double rl = nrm(rad);
                    if (rl < 1e-12)
                        continue;
                    V q = t + (rt / rl) * rad;
                    double dist = nrm(q - p);
                    if (dist < best && out(q, i, j, -1))
                        best = dist;
                }
        }
        if (best >= rp) {
            for (size_t ii = 0; ii < close.size() && best >= rp; ii++)
                for (size_t jj = ii + 1; jj < close.size() && best >= rp; jj++)
                    for (size_t kk = jj + 1; kk < close.size() && best >= rp; kk++) {
                        int i = close[ii], j = close[jj], k = close[kk];
                        V e = c[j] - c[i];
                        double D = nrm(e);
                        if (D >= R[i] + R[j] || D <= fabs(R[i] - R[j]))
                            continue;
                        V ax = (1 / D) * e;
                        double ai = (D * D + R[i] * R[i] - R[j] * R[j]) / (2 * D);
                        double rt = sqrt(R[i] * R[i] - ai * ai);
                        V t = c[i] + ai * ax;
                        V u0 = {1, 0, 0};
                        if (fabs(ax.x) > 0.6)
                            u0 = {0, 1, 0};
                        V u = cross(ax, u0);
                        u = (1 / nrm(u)) * u;
                        V v = cross(ax, u);
                        V tc = t - c[k];
                        double A = 2 * rt * dot(tc, u), B = 2 * rt * dot(tc, v),
                               M = sqrt(A * A + B * B), lim = R[k] * R[k] - dot(tc, tc) - rt * rt;
                        if (M < 1e-12 || fabs(lim) > M)
                            continue;
                        double th0 = atan2(B, A), hf = acos(lim / M);
                        for (int sd = 0; sd < 2; sd++) {
                            double th = sd ? th0 + hf : th0 - hf;
                            V q = t + rt * (cos(th) * u + sin(th) * v);
                            double dist = nrm(q - p);
                            if (dist < best && out(q, i, j, k))
                                best = dist;
                        }
                    }
        }
        if (best >= rp)
            inside++;
    }
    double V_ = vol * inside / N;
    double se = vol * sqrt((double)inside * (N - inside) / N) / N;
    printf("SES volume %.1f +- %.1f (%ld samples)\n", V_, se, N);
}
