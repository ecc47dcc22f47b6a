#include "envmap.h"

#include <cmath>

namespace gen {

namespace {

double smoothstep(double edge0, double edge1, double x) {
    double t = (x - edge0) / (edge1 - edge0);
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    return t * t * (3.0 - 2.0 * t);
}

// Brightness of the surroundings in the direction (x right, y up, z toward
// the viewer), |d| = 1.
double surroundings(double x, double y, double z) {
    // Sky: brightest just above the horizon, darker towards the zenith.
    double sky = 215.0 - 95.0 * std::sqrt(y > 0.0 ? y : 0.0);
    // Ground: dark right below the horizon, a little lighter further down.
    double ground = 38.0 + 50.0 * (-y > 0.0 ? -y : 0.0);
    // A soft horizon: the two blend over a narrow band.
    double t = smoothstep(-0.1, 0.1, y);
    double base = ground + (sky - ground) * t;
    // One bright light above, to the left and in front; a tight highlight
    // with a wider glow around it.
    const double lx = -0.48, ly = 0.62, lz = 0.62;
    const double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
    double c = (x * lx + y * ly + z * lz) / norm;
    c = c > 0.0 ? c : 0.0;
    double c2 = c * c, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8, c64 = c16 * c16 * c16 * c16;
    return base + 255.0 * c64 + 60.0 * c8;
}

}  // namespace

std::vector<uint8_t> envmap() {
    std::vector<uint8_t> image(256 * 256);
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            // Screen direction of the outward normal for this texel, in units
            // of the normal length 123, clamped to the rim of the disc.
            double sx = -(col - 128 + 0.5) / 123.0;
            double sy = -(row - 128 + 0.5) / 123.0;
            double r2 = sx * sx + sy * sy;
            if (r2 > 1.0) {
                double r = std::sqrt(r2);
                sx /= r;
                sy /= r;
                r2 = 1.0;
            }
            // Outward normal with y up and z toward the viewer.
            double nx = sx, ny = -sy, nz = std::sqrt(1.0 - r2);
            // The viewer looks along -z; reflect that ray about the normal.
            double d = -nz;  // (0, 0, -1) . n
            double rx = -2.0 * d * nx, ry = -2.0 * d * ny, rz = -1.0 - 2.0 * d * nz;
            double value = surroundings(rx, ry, rz);
            long level = std::lround(value);
            image[row * 256 + col] = static_cast<uint8_t>(level < 0 ? 0 : (level > 255 ? 255 : level));
        }
    }
    return image;
}

}  // namespace gen
