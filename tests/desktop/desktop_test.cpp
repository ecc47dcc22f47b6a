// What the viewer does for a desktop user beyond its keys: files dropped on
// the window, the screenshot key and the help over the frame. Each runs the
// whole viewer in-process on the headless backend with scripted input.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/browse.h"
#include "app/startup.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string sample(const std::string& name) { return test::source_dir() + "/data/objects/" + name; }

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_RUNTIME_DIR", dir.path());
        env.set("XDG_CONFIG_HOME", dir.path() + "/config");
        env.set("XDG_PICTURES_DIR", dir.path());
        // A settings file, so that no requester comes first.
        fs::create_directories(dir.path() + "/ombix");
        test::write_file(dir.path() + "/ombix/Ombix.vars", "gammas: 1.0 1.0 1.0\n");
        std::string texture = test::source_dir() + "/data/Ombix_envmap.chunky";
        test::write_file(dir.path() + "/ombix/Ombix.vars",
                         "gammas: 1.0 1.0 1.0\nrotate: 0.0\nobj style: 1\nclear style: 0\nfps: 0\ndots: 0\n"
                         "dot lum: 25600\ndot lum in blur: 2560\ninternal c2p enabled: 0\nenvmap filename: " +
                             texture + "\n");
    }

    host::InputEvent character(char c) {
        host::InputEvent e;
        e.kind = host::InputKind::character;
        e.code = static_cast<uint8_t>(c);
        return e;
    }
    host::InputEvent raw(uint16_t code) {
        host::InputEvent e;
        e.kind = host::InputKind::raw_key;
        e.code = code;
        return e;
    }
    host::InputEvent drop(const std::string& path) {
        host::InputEvent e;
        e.kind = host::InputKind::file_drop;
        e.path = path;
        return e;
    }

    // Runs the viewer on the object until the Esc at the end of the events
    // (one event an iteration from iteration 2); returns the exit code.
    int run(const std::string& object, const std::vector<host::InputEvent>& events) {
        uint32_t iteration = 2;
        for (const host::InputEvent& e : events) t.host.push_event(iteration++, e);
        t.host.push_event(iteration, character(27));
        t.host.set_frame_sink([this](const Bitmap& frame, const Palette&) {
            status_seen.push_back(t.viewer.settings.status.status_text);
            vertices_seen.push_back(t.viewer.renderer.scene.vertex_count());
            // White text cells on the rows of the help's first line.
            int white = 0;
            for (int y = 16; y < 24 && y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) white += frame.pixels[y * frame.width + x] == 255;
            help_pixels_seen.push_back(white);
            normals_current_seen.push_back(normals_are_current());
        });
        std::string name = object;
        char* argv[] = {const_cast<char*>("ombix"), name.data()};
        return run_viewer(t.viewer, 2, argv);
    }

    // Whether lwonormals3 holds the object's normals turned by the view, as
    // the styles that keep the object still read them.
    bool normals_are_current() {
        const SceneData& scene = t.viewer.renderer.scene;
        if (scene.vertex_count() == 0) return true;
        std::vector<Float3> expected(static_cast<std::size_t>(scene.vertex_count()));
        rotate_normal_range(object_rotation(t.viewer.renderer.view), scene.lwonormals2, expected.data(), 0,
                            scene.vertex_count());
        return std::memcmp(expected.data(), scene.lwonormals3, expected.size() * sizeof(Float3)) == 0;
    }

    void use_style(int style) {
        std::string vars = test::read_file(dir.path() + "/ombix/Ombix.vars");
        const std::string from = "obj style: 1\n";
        vars.replace(vars.find(from), from.size(), "obj style: " + std::to_string(style) + "\n");
        test::write_file(dir.path() + "/ombix/Ombix.vars", vars);
    }

    bool saw_status(const std::string& text) const {
        for (const std::string& s : status_seen)
            if (s == text) return true;
        return false;
    }

    test::TempDir dir;
    test::ScopedEnv env;
    test::TestViewer t;
    std::vector<std::string> status_seen;
    std::vector<int32_t> vertices_seen;
    std::vector<int> help_pixels_seen;
    std::vector<bool> normals_current_seen;
};

TEST_F(DesktopTest, ADroppedObjectReplacesTheOneShown) {
    EXPECT_EQ(run(sample("torus_knot.lwo"), {drop(sample("cube.lwo"))}), 0);
    EXPECT_TRUE(saw_status("object cube.lwo"));
    // The knot's points first, the cube's eight after the drop (the frame
    // that closing the display shows comes after the release).
    ASSERT_GE(vertices_seen.size(), 4u);
    EXPECT_GT(vertices_seen.front(), 1000);
    EXPECT_EQ(vertices_seen[vertices_seen.size() - 2], 8);
}

// With the light turning, styles 3 and 4 draw the object as it was last
// updated: a new object, or a style that reads the normals after one that did
// not, must find them filled for this object and view.
TEST_F(DesktopTest, TheLightTurningStyleReadsNormalsOfADroppedObject) {
    use_style(4);
    ASSERT_EQ(run(sample("torus_knot.lwo"), {character('l'), drop(sample("cube.lwo")), character('p')}), 0);
    ASSERT_TRUE(saw_status("object cube.lwo"));
    for (std::size_t i = 0; i < normals_current_seen.size(); ++i) EXPECT_TRUE(normals_current_seen[i]) << i;
}

TEST_F(DesktopTest, TheLightTurningStyleReadsNormalsAfterAStyleThatKeptThemStill) {
    use_style(3);
    host::InputEvent right;
    right.kind = host::InputKind::mouse_button;
    right.button = host::MouseButton::right;
    right.pressed = true;
    ASSERT_EQ(run(sample("cube.lwo"), {character('l'), right, character('p')}), 0);
    ASSERT_EQ(t.viewer.settings.vars.obj_style, 4);
    for (std::size_t i = 0; i < normals_current_seen.size(); ++i) EXPECT_TRUE(normals_current_seen[i]) << i;
}

TEST_F(DesktopTest, ADroppedFileThatIsNoObjectLeavesTheObjectAndSaysWhy) {
    std::string lwo2 = dir.file("new.lwo");
    test::write_file(lwo2, std::string("FORM\0\0\0\x04LWO2", 12));
    std::string broken = dir.file("broken.lwo");
    test::write_file(broken, test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}) + test::pols({{0, 1, 7}})));
    std::string big = dir.file("big.bin");
    test::write_file(big, std::string(65537, 'x'));
    testing::internal::CaptureStderr();
    int code = run(sample("cube.lwo"), {drop(lwo2), drop(broken), drop(big), drop(dir.file("gone.lwo"))});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(saw_status("This is not a(n) LW object"));
    EXPECT_TRUE(saw_status("Polygon names a point that does not exist"));
    EXPECT_TRUE(saw_status("neither an object nor a texture"));
    EXPECT_TRUE(saw_status("cannot open the dropped file"));
    // An LWO2 object the importer finds nothing in: the importer's reason.
    EXPECT_NE(err.find(lwo2 + " is a LightWave 6+ (LWO2) object the import cannot read: "), std::string::npos) << err;
    EXPECT_NE(err.find("cannot open '" + dir.file("gone.lwo") + "': No such file or directory"), std::string::npos)
        << err;
    // The run ended as any run does.
    EXPECT_NE(t.printed.text().find("number of frames: "), std::string::npos);
}

TEST_F(DesktopTest, ADroppedSmallFileReplacesTheTextureAsTheTextureKeyWould) {
    std::string texture = dir.file("grey.raw");
    test::write_file(texture, std::string(65536, '\x80'));
    EXPECT_EQ(run(sample("cube.lwo"), {drop(texture)}), 0);
    EXPECT_TRUE(saw_status("new texture loaded"));
    EXPECT_NE(t.printed.text().find("envmap filename: " + texture + "\n"), std::string::npos);
    EXPECT_STREQ(t.viewer.settings.vars.envmapname, texture.c_str());
    EXPECT_EQ(t.viewer.renderer.texture.path_in_use, texture);
}

// The PNG's size, palette and pixels.
struct Png {
    uint32_t width = 0, height = 0;
    int palette_entries = 0;
    std::vector<uint8_t> pixels;
};

Png read_png(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    out.width = image.width;
    out.height = image.height;
    out.palette_entries = (image.format & PNG_FORMAT_FLAG_COLORMAP) ? static_cast<int>(image.colormap_entries) : 0;
    // The pixel values as indices into the palette.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, colours.data())) return Png{};
    return out;
}

TEST_F(DesktopTest, TheScreenshotKeySavesTheFrameOnScreenAsAPalettePng) {
    EXPECT_EQ(run(sample("torus_knot.lwo"), {raw(host::raw_print)}), 0);
    std::vector<std::string> pictures;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path().string());
    ASSERT_EQ(pictures.size(), 1u);
    const std::string leaf = fs::path(pictures[0]).filename().string();
    EXPECT_TRUE(leaf.rfind("ombix-", 0) == 0 && leaf.size() == std::string("ombix-20261221-101500.png").size())
        << leaf;
    EXPECT_TRUE(saw_status("screenshot " + leaf));
    Png png = read_png(pictures[0]);
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 256u);
    EXPECT_EQ(png.palette_entries, 256);
    // Not a black picture: the object is in it.
    int lit = 0;
    for (uint8_t p : png.pixels) lit += p != 0;
    EXPECT_GT(lit, 1000);
}

TEST_F(DesktopTest, TwoScreenshotsInOneSecondGetTwoFiles) {
    EXPECT_EQ(run(sample("cube.lwo"), {raw(host::raw_print), raw(host::raw_print)}), 0);
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) pictures += entry.path().extension() == ".png";
    EXPECT_EQ(pictures, 2);
}

TEST_F(DesktopTest, HelpStaysOverTheFrameUntilTheNextKeyWhichOnlyTakesItAway) {
    // F1 shows the table; "b" takes it away without changing the background;
    // "?" shows it again and the Esc after it only takes it away, so the run
    // ends with the second Esc.
    EXPECT_EQ(run(sample("cube.lwo"), {raw(host::raw_f1), character('b'), character('?'), character(27)}), 0);
    EXPECT_EQ(t.viewer.settings.vars.clear_style, 0);
    EXPECT_FALSE(t.viewer.settings.help_shown);
    // An event of iteration k shows from iteration k + 1's frame: the help
    // after F1 (2) and after "?" (4), gone after "b" (3) and the first Esc (5).
    const std::vector<bool> shown = {false, false, true, false, true, false};
    ASSERT_GE(help_pixels_seen.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i]) EXPECT_GT(help_pixels_seen[i], 50) << "frame " << i + 1;
        else EXPECT_EQ(help_pixels_seen[i], 0) << "frame " << i + 1;
    }
}

}  // namespace

namespace {

TEST(ProgramOptions, HelpAndVersionAnswerOnStandardOutputWithExitCode0) {
    const std::string build = test::build_dir();
    struct Case {
        std::string program;
        std::string option;
        std::string first_line;
    };
    const Case cases[] = {
        {build + "/ombix", "--version", "ombix (Ombix) 1.0"},
        {build + "/ombix", "--help", "Usage: ombix OBJECT.lwo"},
        {build + "/ombix", "-h", "Usage: ombix OBJECT.lwo"},
        {build + "/ombix-render", "--version", "ombix-render (Ombix) 1.0"},
        {build + "/ombix-render", "--help", "Usage: ombix-render [options] OBJECT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.option);
        if (!test::file_exists(c.program)) GTEST_SKIP() << c.program << " was not built";
        // No display and no settings: neither may be needed to answer.
        test::ChildResult r = test::run_child({c.program, c.option}, {{"DISPLAY", "\x01"}, {"XDG_RUNTIME_DIR", "/nonexistent"}});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line);
        EXPECT_EQ(r.err, "");
    }
    // The viewer's help lists every key of its table.
    test::ChildResult help = test::run_child({build + "/ombix", "--help"});
    for (const char* key : {"F12, Print", "F1, h, ?", "mouse", "s / S"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
}


// Browsing a folder: objects and meshes in natural order, broken files
// skipped with a status line that names them, other files left out.
class BrowseTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        folder = dir.path() + "/objects";
        fs::create_directory(folder);
        const std::string cube = test::read_file(sample("cube.lwo"));
        test::write_file(folder + "/ship2.lwo", cube);
        test::write_file(folder + "/Ship10.lwo", test::read_file(sample("torus_knot.lwo")));
        test::write_file(folder + "/broken.lwo", test::lwob(test::pnts({0, 0, 0}) + test::pols({{0, 1, 2}})));
        test::write_file(folder + "/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        test::write_file(folder + "/notes.txt", "not an object\n");
        test::write_file(folder + "/texture.chunky", std::string(65536, '\x40'));
        fs::create_directory(folder + "/sub.lwo");
    }

    int run_recording(const std::string& object, const std::vector<host::InputEvent>& events) {
        uint32_t iteration = 2;
        for (const host::InputEvent& e : events) t.host.push_event(iteration++, e);
        t.host.push_event(iteration, character(27));
        t.host.set_frame_sink([this](const Bitmap&, const Palette&) {
            status_seen.push_back(t.viewer.settings.status.status_text);
            titles_seen.push_back(t.host.window_title());
        });
        std::string name = object;
        char* argv[] = {const_cast<char*>("ombix"), name.data()};
        return run_viewer(t.viewer, 2, argv);
    }
    bool saw_title(const std::string& title) const {
        for (const std::string& s : titles_seen)
            if (s == title) return true;
        return false;
    }

    std::string folder;
    std::vector<std::string> titles_seen;
};

TEST_F(BrowseTest, FolderObjectsInNaturalOrder) {
    EXPECT_EQ(folder_objects(folder),
              (std::vector<std::string>{"broken.lwo", "ship2.lwo", "Ship10.lwo", "tri.obj"}));
    struct Pair {
        const char* a;
        const char* b;
    } less[] = {{"a2", "a10"}, {"A2", "a10"}, {"a", "B"}, {"x9.lwo", "x010.lwo"}, {"ship", "ship1"}};
    for (const Pair& p : less) {
        EXPECT_TRUE(natural_less(p.a, p.b)) << p.a << " < " << p.b;
        EXPECT_FALSE(natural_less(p.b, p.a)) << p.b << " < " << p.a;
    }
}

TEST_F(BrowseTest, KeysStepThroughTheFolderAndSkipBrokenFiles) {
    testing::internal::CaptureStderr();
    const int code = run_recording(folder + "/ship2.lwo",
                                   {raw(host::raw_page_down), raw(host::raw_page_down), raw(host::raw_page_down),
                                    raw(host::raw_page_up), raw(host::raw_end), raw(host::raw_home)});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(saw_title("ship2.lwo - Ombix"));
    EXPECT_TRUE(saw_title("Ship10.lwo (3/4) - Ombix"));
    EXPECT_TRUE(saw_title("tri.obj (4/4) - Ombix"));
    // Down from tri.obj wraps to broken.lwo, which is skipped for ship2.lwo.
    EXPECT_TRUE(saw_title("ship2.lwo (2/4) - Ombix"));
    // The status line holds 59 characters: the name and the start of why.
    EXPECT_TRUE(saw_status(std::string("skipped broken.lwo: Polygon names a point that does not exist").substr(0, 59)));
    EXPECT_NE(err.find("skipped " + folder + "/broken.lwo: Polygon names a point that does not exist"),
              std::string::npos)
        << err;
    // Home passes over broken.lwo to ship2.lwo again.
    EXPECT_EQ(titles_seen.back(), "ship2.lwo (2/4) - Ombix");
}

TEST_F(BrowseTest, AFolderOpensItsFirstObjectThatLoads) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_recording(folder, {raw(host::raw_page_up)}), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(titles_seen.front(), "ship2.lwo (2/4) - Ombix");
    // Up from the second wraps past the broken first to the last.
    EXPECT_TRUE(saw_title("tri.obj (4/4) - Ombix"));

    // A folder without objects ends the start-up as a file that is none does.
    const std::string empty = dir.path() + "/empty";
    fs::create_directory(empty);
    test::write_file(empty + "/notes.txt", "nothing\n");
    test::TestViewer other;
    std::string name = empty;
    char* argv[] = {const_cast<char*>("ombix"), name.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_viewer(other.viewer, 2, argv), 20);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(empty + " is a folder without objects"),
              std::string::npos);
    EXPECT_NE(other.printed.text().find("This is not a(n) LW object\n"), std::string::npos);
}

TEST_F(BrowseTest, ADroppedFolderIsBrowsedAndDevicesAreNotRead) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_recording(sample("cube.lwo"), {drop(folder), drop("/dev/zero"), drop(folder + "/notes.txt")}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(saw_title("ship2.lwo (2/4) - Ombix"));
    EXPECT_TRUE(saw_status("not a regular file"));
    EXPECT_NE(err.find("/dev/zero is not a regular file"), std::string::npos) << err;
    // A small file that is neither an object nor a mesh is a texture.
    EXPECT_TRUE(saw_status("new texture loaded"));
}

TEST_F(DesktopTest, ADroppedSmallIffPictureReplacesTheTexture) {
    std::string picture = "FORM";
    test::put_be32(picture, 4 + 8 + 20);
    picture += "ILBM";
    picture += test::chunk("BMHD", std::string(20, '\0'));
    const std::string path = dir.file("picture.iff");
    test::write_file(path, picture);
    EXPECT_EQ(run(sample("cube.lwo"), {drop(path)}), 0);
    EXPECT_TRUE(saw_status("new texture loaded"));
    EXPECT_EQ(t.viewer.renderer.texture.path_in_use, path);
}

}  // namespace
