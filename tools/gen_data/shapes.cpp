#include "shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace gen {

namespace {

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec normalized(Vec a) { return a * (1.0 / std::sqrt(dot(a, a))); }

constexpr double pi = 3.14159265358979323846;

uint32_t add_point(lwob::Mesh& mesh, Vec p) {
    mesh.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    return static_cast<uint32_t>(mesh.points.size() - 1);
}

Vec point_of(const lwob::Mesh& mesh, uint32_t i) {
    const auto& p = mesh.points[i];
    return {p[0], p[1], p[2]};
}

// A closed tube along a closed curve. frame(t) gives the centre and two unit
// vectors n, b with (tangent, n, b) right-handed; the ring point at angle a is
// centre + radius * (cos a * n + sin a * b). With that frame the quad
// (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j) has its cross product along
// the outward ring direction.
using Frame = std::function<void(double t, Vec& centre, Vec& n, Vec& b)>;

lwob::Mesh tube(const Frame& frame, double radius, int rings, int sides) {
    lwob::Mesh mesh;
    for (int i = 0; i < rings; ++i) {
        Vec c, n, b;
        frame(2.0 * pi * i / rings, c, n, b);
        for (int j = 0; j < sides; ++j) {
            double a = 2.0 * pi * j / sides;
            add_point(mesh, c + (n * std::cos(a) + b * std::sin(a)) * radius);
        }
    }
    for (int i = 0; i < rings; ++i) {
        int i1 = (i + 1) % rings;
        for (int j = 0; j < sides; ++j) {
            int j1 = (j + 1) % sides;
            mesh.add_polygon({static_cast<uint32_t>(i * sides + j), static_cast<uint32_t>(i * sides + j1),
                              static_cast<uint32_t>(i1 * sides + j1), static_cast<uint32_t>(i1 * sides + j)});
        }
    }
    return mesh;
}

// Orders a polygon of a solid that is convex around the origin so that it
// faces outwards.
void add_outward(lwob::Mesh& mesh, std::vector<uint32_t> corners) {
    Vec p1 = point_of(mesh, corners[0]), p2 = point_of(mesh, corners[1]), p3 = point_of(mesh, corners[2]);
    if (dot(cross(p2 - p1, p3 - p1), p1 + p2 + p3) < 0.0) std::reverse(corners.begin() + 1, corners.end());
    mesh.add_polygon(corners.data(), corners.size());
}

}  // namespace

lwob::Mesh torus_knot(int p, int q, int rings, int sides) {
    const double size = 60.0;
    auto curve = [=](double t) {
        double r = 2.0 + std::cos(q * t);
        return Vec{r * std::cos(p * t), r * std::sin(p * t), std::sin(q * t)} * size;
    };
    Frame frame = [&](double t, Vec& c, Vec& n, Vec& b) {
        // Tangent from a short step along the curve; the sum of the two
        // positions points away from the knot's axis, which gives a frame
        // without twists for torus knots.
        c = curve(t);
        Vec ahead = curve(t + 0.01);
        Vec tangent = ahead - c;
        Vec side = ahead + c;
        b = normalized(cross(tangent, side));
        n = normalized(cross(b, tangent));
    };
    return tube(frame, 0.4 * size, rings, sides);
}

lwob::Mesh torus(int rings, int sides) {
    const double major = 80.0, minor = 32.0;
    Frame frame = [&](double t, Vec& c, Vec& n, Vec& b) {
        c = Vec{std::cos(t), std::sin(t), 0.0} * major;
        n = Vec{std::cos(t), std::sin(t), 0.0};
        b = Vec{0.0, 0.0, -1.0};  // tangent x n
    };
    return tube(frame, minor, rings, sides);
}

lwob::Mesh geosphere(int levels) {
    const double radius = 100.0;
    const double g = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<Vec> v = {{-1, g, 0}, {1, g, 0},   {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                          {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    std::vector<std::array<uint32_t, 3>> faces = {
        {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (auto& p : v) p = normalized(p);
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> middle;
        auto mid = [&](uint32_t a, uint32_t b) {
            auto key = std::minmax(a, b);
            auto found = middle.find(key);
            if (found != middle.end()) return found->second;
            v.push_back(normalized(v[a] + v[b]));
            uint32_t index = static_cast<uint32_t>(v.size() - 1);
            middle.emplace(key, index);
            return index;
        };
        std::vector<std::array<uint32_t, 3>> split;
        for (const auto& f : faces) {
            uint32_t ab = mid(f[0], f[1]), bc = mid(f[1], f[2]), ca = mid(f[2], f[0]);
            split.push_back({f[0], ab, ca});
            split.push_back({f[1], bc, ab});
            split.push_back({f[2], ca, bc});
            split.push_back({ab, bc, ca});
        }
        faces = std::move(split);
    }
    lwob::Mesh mesh;
    for (const auto& p : v) add_point(mesh, p * radius);
    for (const auto& f : faces) add_outward(mesh, {f[0], f[1], f[2]});
    return mesh;
}

lwob::Mesh cube() {
    const double h = 60.0;
    lwob::Mesh mesh;
    for (int i = 0; i < 8; ++i)
        add_point(mesh, Vec{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    // Corner i has bit 0 for x, bit 1 for y, bit 2 for z; each face lists its
    // corners around the square.
    add_outward(mesh, {0, 2, 6, 4});  // x = -h
    add_outward(mesh, {1, 5, 7, 3});  // x = +h
    add_outward(mesh, {0, 4, 5, 1});  // y = -h
    add_outward(mesh, {2, 3, 7, 6});  // y = +h
    add_outward(mesh, {0, 1, 3, 2});  // z = -h
    add_outward(mesh, {4, 6, 7, 5});  // z = +h
    return mesh;
}

double signed_volume6(const lwob::Mesh& mesh) {
    double sum = 0.0;
    std::size_t at = 0;
    for (uint32_t n : mesh.poly_sizes) {
        Vec p1 = point_of(mesh, mesh.poly_indices[at]);
        for (uint32_t k = 1; k + 1 < n; ++k)
            sum += dot(p1, cross(point_of(mesh, mesh.poly_indices[at + k]),
                                 point_of(mesh, mesh.poly_indices[at + k + 1])));
        at += n;
    }
    return sum;
}

}  // namespace gen
