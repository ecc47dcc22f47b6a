// ombix-render --thumbnail: the reduction of a large frame to a transparent
// square, and the pictures and failures of the program itself.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "render_tool.h"
#include "thumbnail_image.h"
#include "thumbnail_info.h"

namespace {

namespace fs = std::filesystem;

// A decoded RGBA picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3]; }
};

// The PNG as 8-bit RGBA; also checks that the file itself is RGBA with 8 bits.
Picture read_rgba(const std::string& path) {
    Picture picture;
    std::string bytes = test::read_file(path);
    std::string header = rtool::png_chunk(bytes, "IHDR");
    EXPECT_EQ(header.size(), 13u) << path;
    if (header.size() != 13) return picture;
    EXPECT_EQ(header[8], 8);  // bits per channel
    EXPECT_EQ(header[9], 6);  // colour with alpha
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return Picture{};
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// The box around the pixels that are not fully transparent, and how many
// pixels are partly transparent (the smoothed edge).
struct Silhouette {
    int left, top, right, bottom;  // right and bottom exclusive
    std::size_t opaque = 0, partial = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

Silhouette silhouette(const Picture& p) {
    Silhouette s{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t a = p.alpha(x, y);
            if (a == 0) continue;
            s.left = std::min(s.left, x);
            s.top = std::min(s.top, y);
            s.right = std::max(s.right, x + 1);
            s.bottom = std::max(s.bottom, y + 1);
            if (a == 255) ++s.opaque;
            else ++s.partial;
        }
    return s;
}

test::ChildResult thumbnail(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> argv = {rtool::tool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_child(argv, {{"XDG_RUNTIME_DIR", cwd}, {"XDG_CONFIG_HOME", cwd}}, cwd, 120);
}

std::string sample(const std::string& name) { return test::source_dir() + "/data/objects/" + name; }

// --- the reduction ---

TEST(ThumbnailSquare, HoldsTheBoxWithItsPaddingAtTheSmallestWholeFactor) {
    struct Case {
        PixelBox box;
        int32_t size, pad;
        ThumbnailSquare expected;
    } cases[] = {
        // 1016 pixels into 254 inner ones: factor 4, centred on the box.
        {{100, 200, 1116, 900}, 256, 1, {96, 38, 4}},
        // One pixel more than four times the inner side: factor 5.
        {{0, 0, 1017, 10}, 256, 1, {-132, -635, 5}},
        // Smaller than the thumbnail: factor 1, centred.
        {{10, 10, 20, 40}, 64, 1, {-17, -7, 1}},
        // Padding larger than the picture still leaves room for the box.
        {{0, 0, 32, 32}, 16, 10, {-240, -240, 32}},
    };
    for (const Case& c : cases) {
        ThumbnailSquare s = fit_square(c.box, c.size, c.pad);
        EXPECT_EQ(s.factor, c.expected.factor) << c.box.right;
        EXPECT_EQ(s.left, c.expected.left) << c.box.right;
        EXPECT_EQ(s.top, c.expected.top) << c.box.right;
        // The box lies inside the square.
        EXPECT_LE(s.left, c.box.left);
        EXPECT_LE(s.top, c.box.top);
        EXPECT_GE(s.left + s.factor * c.size, c.box.right);
        EXPECT_GE(s.top + s.factor * c.size, c.box.bottom);
    }
}

TEST(ThumbnailReduce, AlphaIsTheCoveredShareAndColourTheMeanOfTheCoveredPixelsOnly) {
    // A 4 x 4 frame reduced by 2: top left block all covered, top right half
    // covered (values 100 and 200 over uncovered 255s), bottom left one pixel,
    // bottom right nothing.
    const uint8_t pixels[16] = {10, 20, 100, 255,  //
                                30, 40, 200, 255,  //
                                0, 0, 0, 0,        //
                                0, 80, 0, 0};
    const uint16_t depth[16] = {1, 1, 1, 0,  //
                                1, 1, 1, 0,  //
                                0, 0, 0, 0,  //
                                0, 9, 0, 0};
    uint32_t rgb[256];
    for (uint32_t i = 0; i < 256; ++i) rgb[i] = i << 16 | (255 - i) << 8 | i / 2;
    CoveredFrame frame{4, 4, pixels, depth};
    std::vector<uint8_t> out = reduce_square(frame, ThumbnailSquare{0, 0, 2}, 2, rgb);
    ASSERT_EQ(out.size(), 16u);
    const std::vector<uint8_t> expected = {
        25, 230, 13, 255,  // (10+20+30+40)/4 = 25
        150, 105, 75, 128, // (100+200)/2, (155+55)/2, (50+100)/2; 2 of 4
        80, 175, 40, 64,   // one of four
        0, 0, 0, 0,
    };
    EXPECT_EQ(out, expected);
}

TEST(ThumbnailReduce, PixelsOfTheSquareOutsideTheFrameAreTransparent) {
    const uint8_t pixels[4] = {200, 200, 200, 200};
    const uint16_t depth[4] = {5, 5, 5, 5};
    uint32_t rgb[256];
    for (uint32_t i = 0; i < 256; ++i) rgb[i] = i * 0x010101u;
    CoveredFrame frame{2, 2, pixels, depth};
    // A 3 x 3 square of factor 1 from (-1, 0): its first column and last row
    // lie outside the 2 x 2 frame.
    std::vector<uint8_t> out = reduce_square(frame, ThumbnailSquare{-1, 0, 1}, 3, rgb);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out[(y * 3 + x) * 4 + 3], (x >= 1 && y <= 1) ? 255 : 0) << x << "," << y;
    PixelBox box;
    const uint16_t empty[4] = {0, 0, 0, 0};
    EXPECT_FALSE(covered_box(CoveredFrame{2, 2, pixels, empty}, box));
    ASSERT_TRUE(covered_box(frame, box));
    EXPECT_EQ(box.width(), 2);
}

TEST(ThumbnailInfo, SurfaceNamesOfLwobAndLwo2) {
    const auto names = [](const std::string& bytes) {
        return surface_names(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    // LWOB: the SRFS list, its names padded to even lengths; no pad byte
    // after an odd chunk, as the reader has it.
    const std::string lwob = test::lwob(test::chunk("XTRA", "abc") + test::chunk("SRFS", std::string("Skin\0\0Eye\0", 10)));
    EXPECT_EQ(names(lwob), (std::vector<std::string>{"Skin", "Eye"}));
    EXPECT_EQ(names(lwob.substr(0, lwob.size() - 5)), (std::vector<std::string>{"Skin"}));  // cut short
    // LWO2: one SURF chunk per surface, chunks padded to even lengths.
    std::string lwo2 = "FORM";
    test::put_be32(lwo2, 0);
    lwo2 += "LWO2" + test::chunk("XTRA", "abc") + std::string(1, '\0') +
            test::chunk("SURF", std::string("Rust\0\0\0\0", 8)) + test::chunk("SURF", std::string("Gold\0\0\0\0", 8));
    EXPECT_EQ(names(lwo2), (std::vector<std::string>{"Rust", "Gold"}));
    EXPECT_TRUE(names("v 0 0 0\n").empty());
}

// --- the program ---

TEST(ThumbnailTool, EverySampleFillsACentredTransparentSquareWithSmoothEdges) {
    test::TempDir dir;
    for (const char* name : {"cube.lwo", "sphere.lwo", "torus.lwo", "torus_knot.lwo"}) {
        for (int size : {128, 256}) {
            const std::string out = dir.file(std::string(name) + ".png");
            test::ChildResult r = thumbnail({"--thumbnail", std::to_string(size), sample(name), out}, dir.path());
            ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            Picture p = read_rgba(out);
            ASSERT_EQ(p.width, size) << name;
            ASSERT_EQ(p.height, size) << name;
            // Corners show the background.
            EXPECT_EQ(p.alpha(0, 0), 0) << name;
            EXPECT_EQ(p.alpha(size - 1, size - 1), 0) << name;
            Silhouette s = silhouette(p);
            // Filling: the larger side reaches within two pixels of both edges.
            EXPECT_GE(std::max(s.width(), s.height()), size - 4) << name;
            // Centred on both axes within a pixel.
            EXPECT_LE(std::abs(s.left - (size - s.right)), 1) << name;
            EXPECT_LE(std::abs(s.top - (size - s.bottom)), 1) << name;
            // Reduced from a larger frame: the outline is mostly partly covered
            // pixels, at least one per row or column of its box.
            EXPECT_GT(s.partial, static_cast<std::size_t>(s.width() + s.height())) << name;
        }
    }
}

TEST(ThumbnailTool, ASphereIsRoundAndACubeShowsThreeSides) {
    test::TempDir dir;
    ASSERT_EQ(thumbnail({"--thumbnail", "256", sample("sphere.lwo"), dir.file("s.png")}, dir.path()).exit_code, 0);
    ASSERT_EQ(thumbnail({"--thumbnail", "256", sample("cube.lwo"), dir.file("c.png")}, dir.path()).exit_code, 0);
    // Equal scales on both axes: the sphere's outline is as high as it is
    // wide (the 320 x 256 frame's stretch would make it 25% wider).
    Silhouette sphere = silhouette(read_rgba(dir.file("s.png")));
    EXPECT_NEAR(static_cast<double>(sphere.width()) / sphere.height(), 1.0, 0.02);
    const double area = sphere.opaque + sphere.partial * 0.5;
    EXPECT_NEAR(area / (M_PI / 4 * sphere.width() * sphere.height()), 1.0, 0.03);
    // A cube seen face on fills its box; turned about one axis nearly so. Seen
    // from three sides its outline is a hexagon, three quarters of its box.
    Silhouette cube = silhouette(read_rgba(dir.file("c.png")));
    const double share = (cube.opaque + cube.partial * 0.5) / (static_cast<double>(cube.width()) * cube.height());
    EXPECT_GT(share, 0.6);
    EXPECT_LT(share, 0.85);
}

TEST(ThumbnailTool, TheSamePictureOnAnyThreadCountAndFromOpenOrInsideOutMeshes) {
    test::TempDir dir;
    const std::string knot = sample("torus_knot.lwo");
    ASSERT_EQ(thumbnail({"--thumbnail", "128", knot, dir.file("1.png")}, dir.path()).exit_code, 0);
    ASSERT_EQ(thumbnail({"--threads", "5", "--thumbnail=128", knot, dir.file("5.png")}, dir.path()).exit_code, 0);
    EXPECT_EQ(test::read_file(dir.file("1.png")), test::read_file(dir.file("5.png")));

    // A single square seen from its back, and a cube whose faces all point
    // inwards: both sides are drawn, so each still shows.
    test::write_file(dir.file("square.lwo"),
                     test::lwob(test::pnts({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}) + test::pols({{0, 1, 2, 3}})));
    test::write_file(dir.file("back.lwo"),
                     test::lwob(test::pnts({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}) + test::pols({{3, 2, 1, 0}})));
    for (const char* name : {"square.lwo", "back.lwo"}) {
        test::ChildResult r = thumbnail({"--thumbnail", "64", name, "t.png"}, dir.path());
        ASSERT_EQ(r.exit_code, 0) << name << ": " << r.err;
        Silhouette s = silhouette(read_rgba(dir.file("t.png")));
        EXPECT_GT(s.opaque + s.partial, 20u) << name;
        EXPECT_GE(std::max(s.width(), s.height()), 60) << name;
    }
}

// A cube as a LightWave 6 object (FORM LWO2): tags, a layer, points,
// polygons, their surfaces and one SURF chunk per surface.
std::string lwo2_cube() {
    const auto padded = [](const char* id, std::string data) {
        if (data.size() % 2) data += '\0';
        return test::chunk(id, data);
    };
    std::string points, polygons = "FACE", tags = "SURF";
    for (float p : {-1.f, -1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, -1.f, -1.f, 1.f, -1.f,
                    -1.f, -1.f, 1.f,  1.f, -1.f, 1.f,  1.f, 1.f, 1.f,  -1.f, 1.f, 1.f})
        test::put_float(points, p);
    const uint16_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (int f = 0; f < 6; ++f) {
        test::put_be16(polygons, 4);
        for (uint16_t v : faces[f]) test::put_be16(polygons, v);
        test::put_be16(tags, static_cast<uint16_t>(f));
        test::put_be16(tags, static_cast<uint16_t>(f % 2));
    }
    std::string layer;
    test::put_be16(layer, 0);
    test::put_be16(layer, 0);
    for (int i = 0; i < 3; ++i) test::put_float(layer, 0);
    layer += std::string(2, '\0');
    const std::string body = "LWO2" + padded("TAGS", std::string("Paint\0Metal\0", 12)) + padded("LAYR", layer) +
                             padded("PNTS", points) + padded("POLS", polygons) + padded("PTAG", tags) +
                             padded("SURF", std::string("Paint\0\0\0", 8)) + padded("SURF", std::string("Metal\0\0\0", 8));
    std::string file = "FORM";
    test::put_be32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

TEST(ThumbnailTool, AnLwo2ObjectAndAnObjMeshThroughTheViewersImport) {
    test::TempDir dir;
    test::write_file(dir.file("cube2.lwo"), lwo2_cube());
    test::write_file(dir.file("tetra.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    struct Case {
        const char* input;
        const char* info;
    } cases[] = {
        {"cube2.lwo", "points 8\npolygons 6\nformat LWO2\nsurface Paint\nsurface Metal\n"},
        {"tetra.obj", "points 4\npolygons 4\nformat OBJ\n"},
    };
    for (const Case& c : cases) {
        test::ChildResult r = thumbnail({"--thumbnail", "64", "--info", c.input, "t.png"}, dir.path());
        ASSERT_EQ(r.exit_code, 0) << c.input << ": " << r.err;
        EXPECT_EQ(r.out, c.info);
        Silhouette s = silhouette(read_rgba(dir.file("t.png")));
        EXPECT_GE(std::max(s.width(), s.height()), 60) << c.input;
    }
}

TEST(ThumbnailTool, InfoNamesPointsPolygonsFormatAndSurfaces) {
    test::TempDir dir;
    // Two surfaces: "Skin" (4 bytes, NUL, pad) and "Eyes\n" with a control
    // character, which is shown as '?'.
    std::string names = std::string("Skin\0\0", 6) + std::string("Eyes\n\0", 6);
    test::write_file(dir.file("o.lwo"),
                     test::lwob(test::chunk("SRFS", names) + test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) +
                                test::pols({{0, 1, 2}, {0, 2, 3}, {0, 3, 1}})));
    test::ChildResult r = thumbnail({"--thumbnail", "32", "--info", "o.lwo", "o.png"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "points 4\npolygons 3\nformat LWOB\nsurface Skin\nsurface Eyes?\n");
    EXPECT_TRUE(test::file_exists(dir.file("o.png")));
}

TEST(ThumbnailTool, AFileItCannotReadGivesOneLineAnExitCodeAndNoOutput) {
    test::TempDir dir;
    test::write_file(dir.file("text.lwo"), "hello, this is not an object\n");
    std::string lwo2 = "FORM";
    test::put_be32(lwo2, 4);
    lwo2 += "LWO2";
    test::write_file(dir.file("new.lwo"), lwo2);
    std::string cut = test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}) + test::pols({{0, 1, 2}}));
    test::write_file(dir.file("cut.lwo"), cut.substr(0, 30));
    fs::create_directory(dir.file("folder.lwo"));
    // Polygons of two corners only, which fill nothing.
    test::write_file(dir.file("lines.lwo"), test::lwob(test::pnts({-1, -1, -1, 1, 1, 1, 1, -1, 0, 0, 1, 1}) +
                                                       test::pols({{0, 1}, {2, 3}})));
    test::write_file(dir.file("bad_index.lwo"),
                     test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}) + test::pols({{0, 1, 7}})));
    struct Case {
        const char* input;
        const char* says;
    } cases[] = {
        {"missing.lwo", "cannot open 'missing.lwo'"},
        // Neither an object nor a mesh: the importer's reason names it.
        {"text.lwo", "text.lwo: "},
        {"new.lwo", "new.lwo"},
        {"cut.lwo", "cut.lwo: "},
        {"folder.lwo", "cannot open 'folder.lwo'"},
        {"bad_index.lwo", "bad_index.lwo: Polygon names a point that does not exist"},
        {"lines.lwo", "lines.lwo: the object has no polygon that fills a pixel"},
    };
    for (const Case& c : cases) {
        test::ChildResult r = thumbnail({"--thumbnail", "128", c.input, "out.png"}, dir.path());
        EXPECT_NE(r.exit_code, 0) << c.input;
        EXPECT_EQ(r.out, "") << c.input;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.input << ": " << r.err;
        EXPECT_EQ(r.err.rfind("ombix-render: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(test::file_exists(dir.file("out.png"))) << c.input;
    }
    // Nothing else was left in the folder (no temporary file either).
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 6u);
}

TEST(ThumbnailTool, BadCommandLinesAreRefusedWithExitCode2) {
    test::TempDir dir;
    const std::string cube = sample("cube.lwo");
    const std::vector<std::vector<std::string>> lines = {
        {"--thumbnail", "8", cube, "o.png"},          // below 16
        {"--thumbnail", "2000", cube, "o.png"},       // above 1024
        {"--thumbnail", "12x", cube, "o.png"},        // not a number
        {"--thumbnail", "128", cube},                 // no output
        {"--thumbnail", "128", cube, "o.png", "x"},   // one file too many
        {"--thumbnail", "128", "--style", "3", cube, "o.png"},
        {"--thumbnail"},
    };
    for (const auto& line : lines) {
        test::ChildResult r = thumbnail(line, dir.path());
        EXPECT_EQ(r.exit_code, 2) << line.back();
        EXPECT_EQ(r.err.rfind("ombix-render: ", 0), 0u) << r.err;
        EXPECT_FALSE(test::file_exists(dir.file("o.png")));
    }
}

TEST(ThumbnailTool, AnOutputFileThatExistsIsWrittenInPlaceForTheReaderThatHoldsItOpen) {
    // The thumbnail service makes the file, keeps it open and reads the
    // picture through its own descriptor.
    test::TempDir dir;
    const std::string out = dir.file("tumbler-ABC.png");
    test::write_file(out, "");
    std::FILE* held = std::fopen(out.c_str(), "rb");
    ASSERT_NE(held, nullptr);
    test::ChildResult r = thumbnail({"--thumbnail", "64", sample("cube.lwo"), out}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string through_descriptor;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;) through_descriptor.append(buffer, n);
    std::fclose(held);
    EXPECT_EQ(through_descriptor, test::read_file(out));
    EXPECT_EQ(through_descriptor.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A file that cannot be read leaves the output as it was.
    test::write_file(out, "old");
    EXPECT_NE(thumbnail({"--thumbnail", "64", "missing.lwo", out}, dir.path()).exit_code, 0);
    EXPECT_EQ(test::read_file(out), "old");
}

TEST(ThumbnailTool, AnOutputThatCannotBeWrittenIsNamed) {
    test::TempDir dir;
    test::ChildResult r =
        thumbnail({"--thumbnail", "64", sample("cube.lwo"), dir.file("no/such/folder/o.png")}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
