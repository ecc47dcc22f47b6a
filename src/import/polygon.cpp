#include "import/polygon.h"

#include <algorithm>
#include <cmath>

namespace mesh_import {

namespace {

P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double cross2(P2 a, P2 b, P2 c) { return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x); }

double diagonal_squared(const std::vector<P3>& c) {
    P3 lo = c[0], hi = c[0];
    for (const P3& p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    P3 d = sub(hi, lo);
    return dot(d, d);
}

// The polygon's area vector (Newell's method); when the outline's areas
// cancel out (a figure eight), the normal of its largest corner triangle.
P3 plane_normal(const std::vector<P3>& c, double d2) {
    P3 n{0, 0, 0};
    std::size_t count = c.size();
    for (std::size_t i = 0; i < count; ++i) {
        P3 a = c[i], b = c[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    if (std::sqrt(dot(n, n)) > 1e-9 * d2) return n;
    // Farthest corner from the first, then the corner farthest from that line.
    std::size_t far = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (dot(sub(c[i], c[0]), sub(c[i], c[0])) > dot(sub(c[far], c[0]), sub(c[far], c[0]))) far = i;
    P3 best{0, 0, 0};
    for (std::size_t i = 1; i < count; ++i) {
        P3 t = cross(sub(c[far], c[0]), sub(c[i], c[0]));
        if (dot(t, t) > dot(best, best)) best = t;
    }
    return best;
}

// The corners in the plane through the origin perpendicular to n, with
// counter-clockwise seen from the tip of n.
std::vector<P2> project(const std::vector<P3>& c, P3 n) {
    double len = std::sqrt(dot(n, n));
    n = {n.x / len, n.y / len, n.z / len};
    P3 axis = std::fabs(n.x) <= std::fabs(n.y) && std::fabs(n.x) <= std::fabs(n.z) ? P3{1, 0, 0}
              : std::fabs(n.y) <= std::fabs(n.z)                                  ? P3{0, 1, 0}
                                                                                  : P3{0, 0, 1};
    P3 u = cross(n, axis);
    double ul = std::sqrt(dot(u, u));
    u = {u.x / ul, u.y / ul, u.z / ul};
    P3 v = cross(n, u);
    std::vector<P2> out;
    out.reserve(c.size());
    for (const P3& p : c) out.push_back({dot(p, u), dot(p, v)});
    return out;
}

bool collinear(const std::vector<P3>& c, double d2) {
    if (d2 == 0.0) return true;
    P3 n = plane_normal(c, d2);
    return std::sqrt(dot(n, n)) <= 1e-9 * d2;
}

}  // namespace

Shape classify(const std::vector<P3>& c) {
    double d2 = diagonal_squared(c);
    if (c.size() < 3 || collinear(c, d2)) return Shape::flat_line;
    P3 n = plane_normal(c, d2);
    double len = std::sqrt(dot(n, n));
    // Planarity: distance of each corner from the plane through the centroid.
    P3 mean{0, 0, 0};
    for (const P3& p : c) mean = {mean.x + p.x, mean.y + p.y, mean.z + p.z};
    double k = 1.0 / static_cast<double>(c.size());
    mean = {mean.x * k, mean.y * k, mean.z * k};
    double limit = planar_tolerance * std::sqrt(d2);
    for (const P3& p : c)
        if (std::fabs(dot(sub(p, mean), n)) / len > limit) return Shape::split;
    if (c.size() == 3) return Shape::convex;
    // Convexity: no corner turns the wrong way, and the turns add up to one
    // full circle (a star's outline turns twice).
    std::vector<P2> q = project(c, n);
    double eps = 1e-9 * d2;
    double turning = 0.0;
    std::size_t count = q.size();
    for (std::size_t i = 0; i < count; ++i) {
        P2 a = q[(i + count - 1) % count], b = q[i], d = q[(i + 1) % count];
        double cr = cross2(a, b, d);
        double dt = (b.x - a.x) * (d.x - b.x) + (b.y - a.y) * (d.y - b.y);
        if (cr < -eps) return Shape::split;
        if (std::fabs(cr) <= eps && dt < 0.0) return Shape::split;  // the outline doubles back
        if (dt == 0.0 && cr == 0.0) continue;                      // a repeated corner
        turning += std::atan2(cr, dt);
    }
    const double two_pi = 6.283185307179586;
    if (std::fabs(turning - two_pi) >= 0.5) return Shape::split;
    // Turns the wrong way each within the tolerance can still add up, as on
    // the inner side of a finely sampled spiral band. The fan the viewer
    // draws is exact when none of its triangles faces backwards.
    std::size_t s = fan_start(c);
    for (std::size_t k = 1; k + 1 < count; ++k) {
        P2 a = q[s], b = q[(s + k) % count], d = q[(s + k + 1) % count];
        if ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x) < -eps) return Shape::split;
    }
    return Shape::convex;
}

std::size_t fan_start(const std::vector<P3>& c) {
    double d2 = diagonal_squared(c);
    std::size_t count = c.size();
    if (count < 3 || d2 == 0.0) return 0;
    P3 n = plane_normal(c, d2);
    std::size_t best = 0;
    double best_area = -1.0;
    for (std::size_t i = 0; i < count; ++i) {
        P3 t = cross(sub(c[(i + 1) % count], c[i]), sub(c[(i + 2) % count], c[i]));
        double area = dot(t, n);
        // The first corner whose triangle is clearly not flat; failing that,
        // the largest one.
        if (area > 1e-6 * d2 * std::sqrt(dot(n, n))) return i;
        if (area > best_area) {
            best_area = area;
            best = i;
        }
    }
    return best;
}

Flat flatten(const std::vector<P3>& c) {
    Flat flat;
    if (c.size() < 3) return flat;
    flat.diagonal_squared = diagonal_squared(c);
    P3 n = plane_normal(c, flat.diagonal_squared > 0.0 ? flat.diagonal_squared : 1.0);
    // All corners on one line: any plane through it will do.
    if (!(dot(n, n) > 0.0)) n = {0, 0, 1};
    flat.points = project(c, n);
    return flat;
}

}  // namespace mesh_import
