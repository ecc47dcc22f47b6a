/*
 * Builds the inputs for runs of ombix-render and takes its image files apart again for checking. A
 * Scene writes a cube and a texture into its own folder, run() starts the tool there, and
 * outputs() lists what the run added. pgm_pixels() and png_chunk() parse the bytes directly, while
 * decode() hands the file to ImageMagick and reads back raw values. Failed lookups and decodes
 * come back as empty strings, so callers must test for them.
 */
#include "render_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <cstdio>
#include <unistd.h>

namespace rtool {

namespace fs = std::filesystem;

std::string tool_path() { return test::build_dir() + "/ombix-render"; }

namespace {

// A cube of side 2, its faces counter-clockwise seen from outside.
std::string cube_object() {
    std::vector<float> points = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                 -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
    // Corners 0 to 3 lie at z = -1 and 4 to 7 at z = 1. The order within a face sets its outward
    // side: 4, 5, 6, 7 runs counter-clockwise seen from +z.
    std::vector<std::vector<uint16_t>> faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                                {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    return test::lwob(test::pnts(points) + test::pols(faces));
}

// Diagonal stripes, so that the textured styles show every texel change.
std::string texture() {
    std::string bytes(65536, '\0');
    // Neighbours differ by 3 along u and 5 along v, modulo 256: u = 255, v = 0 gives 765 & 0xFF =
    // 253.
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u) bytes[v * 256 + u] = static_cast<char>((u * 3 + v * 5) & 0xFF);
    return bytes;
}

}  // namespace

Scene::Scene() {
    test::write_file(dir_.file("cube.lwo"), cube_object());
    test::write_file(dir_.file("tex.chunky"), texture());
}

test::ChildResult Scene::run(const std::vector<std::string>& args, const std::string& object) const {
    std::vector<std::string> argv = {tool_path(), "--texture", "tex.chunky"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The object goes last, after the options; an empty name leaves it out.
    if (!object.empty()) argv.push_back(object);
    // The tool never reads the user's settings folders; point them at the
    // scene's folder all the same, so a stray read or write stays here.
    return test::run_child(argv, {{"XDG_RUNTIME_DIR", dir()}, {"XDG_CONFIG_HOME", dir()}}, dir(), 120);
}

std::vector<std::string> Scene::outputs() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir())) {
        std::string name = entry.path().filename().string();
        if (name != "cube.lwo" && name != "tex.chunky") names.push_back(name);
    }
    // Directory iteration has no fixed order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> pgm_pixels(const std::string& path, int width, int height) {
    std::string bytes = test::read_file(path);
    std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    EXPECT_EQ(bytes.substr(0, header.size()), header) << path;
    EXPECT_EQ(bytes.size(), header.size() + static_cast<std::size_t>(width) * height) << path;
    // The checks above only record a failure and go on, so a short file must not move the start
    // iterator past the end.
    if (bytes.size() < header.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(header.size()), bytes.end());
}

uint32_t be32(const std::string& bytes, std::size_t at) {
    // Going through uint8_t keeps bytes from 0x80 up from being sign-extended where char is
    // signed.
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// Walks the chunk list after the 8-byte signature.
std::string png_chunk(const std::string& png, const char* type) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = be32(png, at);
        if (png.compare(at + 4, 4, type) == 0) return png.substr(at + 8, length);
        // Length, type and checksum take 12 bytes besides the data: a 13-byte IHDR at 8 puts the
        // next chunk at 33.
        at += 12 + static_cast<std::size_t>(length);
    }
    return "";
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

std::string decode(const std::string& path, const std::string& channels) {
    std::string convert = find_program("convert");
    if (convert.empty()) return "";
    std::string raw = path + ".raw";
    test::ChildResult result = test::run_child({convert, path, "-coalesce", "-depth", "8", channels + ":" + raw});
    if (result.exit_code != 0) return "";
    std::string bytes = test::read_file(raw);
    // Removed so that outputs() does not list it beside the decoded image.
    std::remove(raw.c_str());
    return bytes;
}

}  // namespace rtool
