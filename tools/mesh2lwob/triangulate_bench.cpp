// Prints how long classify() and triangulate() take on large outlines:
//   cmake --build build --target triangulate-bench && build/triangulate-bench
// Not run by the tests; the figures are for comparing changes.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "import/polygon.h"

namespace {

using Outline = std::vector<mesh_import::P3>;

// Every other corner pulled in: half the corners reflex.
Outline star(int n) {
    Outline c;
    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n, r = i % 2 ? 0.6 : 1.0;
        c.push_back({r * std::cos(a), r * std::sin(a), 0.0});
    }
    return c;
}

// Narrow teeth on a straight base.
Outline comb(int n) {
    int teeth = n / 4;
    Outline c = {{0, 0, 0}, {2.0 * teeth - 1, 0, 0}};
    for (int k = teeth - 1; k >= 0; --k) {
        c.push_back({2.0 * k + 1, 10, 0});
        c.push_back({2.0 * k, 10, 0});
        if (k > 0) {
            c.push_back({2.0 * k, 1, 0});
            c.push_back({2.0 * k - 1, 1, 0});
        }
    }
    return c;
}

// A band winding four times round, out on one edge and back on the other.
Outline spiral(int n) {
    Outline c;
    int m = n / 2;
    for (int i = 0; i < m; ++i) {
        double t = 8.0 * M_PI * i / m;
        c.push_back({(5 + t) * std::cos(t), (5 + t) * std::sin(t), 0.0});
    }
    for (int i = m - 1; i >= 0; --i) {
        double t = 8.0 * M_PI * i / m;
        c.push_back({(4 + t) * std::cos(t), (4 + t) * std::sin(t), 0.0});
    }
    return c;
}

// Random points in a square: an outline that crosses itself everywhere.
Outline scribble(int n) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Outline c;
    for (int i = 0; i < n; ++i) c.push_back({unit(random), unit(random), 0.0});
    return c;
}

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    const std::pair<const char*, Outline (*)(int)> shapes[] = {
        {"star", star}, {"comb", comb}, {"spiral", spiral}, {"scribble", scribble}};
    std::printf("%-9s %8s %12s %14s %10s\n", "outline", "corners", "classify ms", "triangulate ms", "triangles");
    for (const auto& [name, make] : shapes)
        for (int n : {20000, 40000}) {
            Outline c = make(n);
            std::size_t triangles = 0;
            double classified = seconds([&] { (void)mesh_import::classify(c); });
            double cut = seconds([&] { triangles = mesh_import::triangulate(c).size(); });
            std::printf("%-9s %8zu %12.1f %14.1f %10zu\n", name, c.size(), classified * 1e3, cut * 1e3, triangles);
        }
    return 0;
}
