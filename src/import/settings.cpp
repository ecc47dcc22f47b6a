// The conversion's settings and the one placement of a point that every
// input goes through.
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "import/import.h"

namespace mesh_import {

bool parse_up(const std::string& text, Up& up) {
    if (text == "y") up = Up::y;
    else if (text == "-y") up = Up::minus_y;
    else if (text == "z") up = Up::z;
    else if (text == "-z") up = Up::minus_z;
    else return false;
    return true;
}

bool parse_scale(const std::string& text, double& scale) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0.0) return false;
    scale = value;
    return true;
}

std::array<float, 3> to_lightwave(const double (&point)[3], Up up) {
    double p[3] = {point[0], point[1], point[2]};
    const double y = p[1], z = p[2];
    switch (up) {
    case Up::y:
        break;
    case Up::minus_y:  // (x, y, z) -> (x, -y, -z)
        p[1] = -y;
        p[2] = -z;
        break;
    case Up::z:  // (x, y, z) -> (x, z, -y)
        p[1] = z;
        p[2] = -y;
        break;
    case Up::minus_z:  // (x, y, z) -> (x, -z, y)
        p[1] = -z;
        p[2] = y;
        break;
    }
    // LightWave's frame is left-handed: z points away from the viewer.
    std::array<float, 3> f = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(-p[2])};
    for (float& c : f)
        if (c == 0.0f) c = 0.0f;
    return f;
}

}  // namespace mesh_import
