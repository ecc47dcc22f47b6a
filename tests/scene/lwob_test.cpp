// The LWOB reader: the chunk scan, its messages, and the refusal of files that
// would make later stages read outside the object's arrays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "scene/lwob.h"
#include "scene/scene.h"
#include "scene_fixture.h"

namespace {

// Messages are compared whole, so the trailing newline is part of what the reader must return.
// This one answers both a wrong or missing FORM/LWOB header and a file shorter than that header.
const char* const not_lwob = "This is not a(n) LW object\n";
// Covers either list being absent or empty: a file with polygons but no points gets this message
// too.
const char* const no_polygon = "nincs polygon az objektben!\n";

// A triangle and its three points: the smallest object that loads.
std::string triangle_pnts() { return test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}); }
// One record of five 16-bit words: the count 3, the indexes 0, 1, 2 and a closing surface word.
// That gives the 5 words and 10 bytes expected throughout the tests.
std::string triangle_pols() { return test::pols({{0, 1, 2}}); }

// A chunk header with any declared length, followed by the given data.
std::string raw_chunk(const char* id, int32_t length, const std::string& data) {
    // The length is written as given and never checked against the data, which is how the cases
    // get chunks that claim more bytes than follow.
    std::string out(id, 4);
    // The cast keeps the bit pattern of a negative length: -12 is stored as FFFFFFF4 and must be
    // read back as signed to be recognised as negative.
    test::put_be32(out, static_cast<uint32_t>(length));
    return out + data;
}

// Packs bare big-endian words, so a case can write a polygon record that lacks its surface word or
// whose count is larger than the words that follow.
std::string words(const std::vector<uint16_t>& values) {
    std::string out;
    for (uint16_t v : values) test::put_be16(out, v);
    return out;
}

// Chunks the reader skips, used to push POLS to a chosen position in the file. The two data bytes
// keep each one at an even length.
std::string fillers(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += test::chunk("SURF", "ab");
    return out;
}

Status parse(const std::string& bytes, LwobObject& object) {
    return parse_lwob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), object);
}

// An empty error also selects which checks run: the two counts are compared only for files that
// load, so refused files just carry zeros there.
struct ReaderCase {
    const char* name;
    std::string bytes;
    std::string error;  // empty: the file loads
    size_t points;      // whole points of a loaded file
    size_t words;       // POLS words of a loaded file
};

// Builds the table for CasesGiveTheirResult. Counts follow from the layout: a point takes 12
// bytes, a polygon of n points takes n + 2 words. The case with polygons of 1, 2, 3 and 0 points
// therefore expects 3 + 4 + 5 + 2 = 14 words, and a PNTS chunk of 36 + 5 bytes still gives 3
// points.
std::vector<ReaderCase> reader_cases() {
    const std::string tri = triangle_pnts() + triangle_pols();
    // The form type sits at offset 8, after the FORM id and its 4-byte length, so this file
    // differs from a valid one in its type alone.
    std::string other_form = test::lwob(tri);
    std::memcpy(&other_form[8], "ILBM", 4);
    std::string short_form = test::lwob(tri);
    // Bytes 4 to 7 hold the big-endian form length; together they now say 4, which would cover
    // only the form type and none of the chunks.
    short_form[4] = short_form[5] = short_form[6] = 0;
    short_form[7] = 4;  // form length smaller than the file: ignored
    // Each string becomes one whole 12-byte point with a single bad coordinate. In the NaN case it
    // is added as a fourth point that no polygon names, so the check must cover the whole list and
    // not just the points in use.
    std::string nan_point, inf_point;
    test::put_float(nan_point, 0);
    test::put_float(nan_point, std::numeric_limits<float>::quiet_NaN());
    test::put_float(nan_point, 0);
    test::put_float(inf_point, -std::numeric_limits<float>::infinity());
    test::put_float(inf_point, 0);
    test::put_float(inf_point, 0);
    // Dropping the 8-byte chunk header leaves the 36 bytes of the three points, which the cases
    // wrap again with other lengths or extra bytes.
    std::string nine_floats = test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}).substr(8);

    // Three limits are fixed here. The scan reads 101 chunks: PNTS, 99 fillers and POLS load,
    // while one more filler hides POLS. A cut inside a chunk header ends the scan quietly, but a
    // full header whose data runs past the end is refused, even for a skipped chunk after both
    // lists. Contents are checked only on the lists that remain at the end: indexes 0 to 3 are
    // accepted although the first PNTS has one point, because the later one has four.
    return {
        {"empty file", "", not_lwob, 0, 0},
        {"shorter than the header", "FORM", not_lwob, 0, 0},
        {"header only", test::lwob(""), no_polygon, 0, 0},
        {"other form type", other_form, not_lwob, 0, 0},
        {"not a form", "RIFF" + test::lwob(tri).substr(4), not_lwob, 0, 0},
        {"form length ignored", short_form, "", 3, 5},
        {"points only", test::lwob(triangle_pnts()), no_polygon, 0, 0},
        {"polygons only", test::lwob(triangle_pols()), no_polygon, 0, 0},
        {"zero-length POLS", test::lwob(triangle_pnts() + test::chunk("POLS", "")), no_polygon, 0, 0},
        {"zero-length PNTS", test::lwob(test::chunk("PNTS", "") + triangle_pols()), no_polygon, 0, 0},
        {"later empty PNTS replaces", test::lwob(tri + test::chunk("PNTS", "")), no_polygon, 0, 0},
        {"POLS before PNTS", test::lwob(triangle_pols() + triangle_pnts()), "", 3, 5},
        {"skipped chunks around the lists",
         test::lwob(test::chunk("SRFS", std::string("skin\0\0", 6)) + tri + test::chunk("SURF", "xy")), "", 3, 5},
        {"odd skipped chunk, no pad byte", test::lwob(test::chunk("SRFS", "abc") + tri), "", 3, 5},
        {"POLS as chunk 101", test::lwob(triangle_pnts() + fillers(99) + triangle_pols()), "", 3, 5},
        {"POLS as chunk 102", test::lwob(triangle_pnts() + fillers(100) + triangle_pols()), no_polygon, 0, 0},
        {"cut in a header after both lists", test::lwob(tri + std::string("SURF\0\0\0", 7)), "", 3, 5},
        {"cut in a header before POLS", test::lwob(triangle_pnts() + "POL"), no_polygon, 0, 0},
        {"later PNTS replaces earlier",
         test::lwob(test::pnts({5, 5, 5}) + test::pols({{0, 1, 2, 3}}) +
                    test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1})),
         "", 4, 6},
        {"later POLS replaces earlier",
         test::lwob(tri + test::pols({{0, 1, 2}, {2, 1, 0}})), "", 3, 10},
        {"points and lines are kept",
         test::lwob(triangle_pnts() + test::pols({{1}, {0, 2}, {0, 1, 2}, {}})), "", 3, 14},
        {"partial point ignored",
         test::lwob(test::chunk("PNTS", nine_floats.substr(0, 36) + "12345") + triangle_pols()), "", 3, 5},
        {"odd POLS length ignored",
         test::lwob(triangle_pnts() + test::chunk("POLS", words({3, 0, 1, 2, 1}) + "x")), "", 3, 5},
        // Hostile files.
        {"negative PNTS length",
         test::lwob(raw_chunk("PNTS", -12, nine_floats) + triangle_pols()), "A chunk has a negative length\n", 0, 0},
        {"negative skipped length",
         test::lwob(tri + raw_chunk("SURF", -8, "")), "A chunk has a negative length\n", 0, 0},
        {"PNTS claims 2 GB", test::lwob(raw_chunk("PNTS", 0x7FFFFFF0, "abcd")),
         "PNTS chunk cut short by the end of the file\n", 0, 0},
        {"PNTS cut short", test::lwob(triangle_pols() + raw_chunk("PNTS", 36, nine_floats.substr(0, 30))),
         "PNTS chunk cut short by the end of the file\n", 0, 0},
        {"POLS cut short", test::lwob(triangle_pnts() + raw_chunk("POLS", 10, words({3, 0, 1}))),
         "POLS chunk cut short by the end of the file\n", 0, 0},
        {"skipped chunk past the end", test::lwob(tri + raw_chunk("SURF", 100, "abc")),
         "A chunk runs past the end of the file\n", 0, 0},
        {"index beyond the points", test::lwob(triangle_pnts() + test::pols({{0, 1, 3}})),
         "Polygon names a point that does not exist\n", 0, 0},
        {"index 65535", test::lwob(triangle_pnts() + test::pols({{0, 65535, 1}})),
         "Polygon names a point that does not exist\n", 0, 0},
        {"record without its surface word",
         test::lwob(triangle_pnts() + test::chunk("POLS", words({3, 0, 1, 2}))),
         "Polygon list runs past the end of the POLS chunk\n", 0, 0},
        {"count beyond the stream",
         test::lwob(triangle_pnts() + test::chunk("POLS", words({3, 0, 1, 2, 1, 200, 0}))),
         "Polygon list runs past the end of the POLS chunk\n", 0, 0},
        {"no whole point", test::lwob(test::chunk("PNTS", "12345") + test::pols({{}})),
         "PNTS chunk holds no whole point\n", 0, 0},
        {"NaN coordinate", test::lwob(test::chunk("PNTS", nine_floats + nan_point) + triangle_pols()),
         "PNTS chunk holds a coordinate that is not a finite number\n", 0, 0},
        {"infinite coordinate", test::lwob(test::chunk("PNTS", inf_point + nine_floats) + triangle_pols()),
         "PNTS chunk holds a coordinate that is not a finite number\n", 0, 0},
        {"NaN only in a replaced PNTS",
         test::lwob(test::chunk("PNTS", nan_point) + tri), "", 3, 5},
    };
}

// Each case gets a fresh object, so the empty arrays expected after a refusal show what the reader
// did with that file alone. The trace names the failing row.
TEST(LwobReader, CasesGiveTheirResult) {
    for (const ReaderCase& c : reader_cases()) {
        SCOPED_TRACE(c.name);
        LwobObject object;
        Status result = parse(c.bytes, object);
        EXPECT_EQ(result.message(), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(object.points.size(), c.points);
            EXPECT_EQ(object.polys.size(), c.words);
        } else {
            // A refused file leaves nothing behind.
            EXPECT_TRUE(object.points.empty());
            EXPECT_TRUE(object.polys.empty());
        }
    }
}

// The indexes are out of order and the coordinates differ, so a swapped byte, word or axis shows.
// 1e30 is large but finite and must pass the coordinate check.
TEST(LwobReader, ValuesAreConvertedFromBigEndian) {
    std::string bytes = test::lwob(test::pnts({1.5f, -2.0f, 1e30f, 0, 0, 0, 7, 8, 9}) +
                       test::chunk("POLS", words({3, 2, 0, 1, 0xFFFF})));
    LwobObject object;
    ASSERT_EQ(parse(bytes, object).message(), "");
    // The sizes are in bytes: 9 floats of 4 bytes, and 5 words of 2 bytes.
    EXPECT_EQ(object.pntssize, 36);
    EXPECT_EQ(object.polssize, 10);
    ASSERT_EQ(object.points.size(), 3u);
    EXPECT_EQ(object.points[0].x, 1.5f);
    EXPECT_EQ(object.points[0].y, -2.0f);
    EXPECT_EQ(object.points[0].z, 1e30f);
    EXPECT_EQ(object.points[2].z, 9.0f);
    // The surface word is never interpreted; a negative one is just a word.
    EXPECT_EQ(object.polys, (std::vector<uint16_t>{3, 2, 0, 1, 0xFFFF}));
}

TEST(LwobReader, ChunkOrderDoesNotChangeTheObject) {
    LwobObject usual, reversed;
    ASSERT_EQ(parse(test::lwob(triangle_pnts() + triangle_pols()), usual).message(), "");
    ASSERT_EQ(parse(test::lwob(triangle_pols() + triangle_pnts()), reversed).message(), "");
    EXPECT_EQ(usual.polys, reversed.polys);
    ASSERT_EQ(usual.points.size(), reversed.points.size());
    // Points are compared bit for bit, which is stricter than float equality: 0 and -0 would count
    // as different.
    for (size_t i = 0; i < usual.points.size(); ++i)
        EXPECT_EQ(std::memcmp(&usual.points[i], &reversed.points[i], sizeof(Float3)), 0);
}

// The recorded sizes stay as the chunks declare them, 36 + 5 = 41 and 10 + 1 = 11, though the
// extra bytes form no point or word. Code that needs counts must round down and not assume an
// exact multiple.
TEST(LwobReader, DeclaredSizesKeepTheirTrailingBytes) {
    std::string nine = test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}).substr(8);
    LwobObject object;
    ASSERT_EQ(parse(test::lwob(test::chunk("PNTS", nine + "abcde") +
                               test::chunk("POLS", words({3, 0, 1, 2, 1}) + "z")),
                    object)
                  .message(),
              "");
    EXPECT_EQ(object.pntssize, 41);
    EXPECT_EQ(object.polssize, 11);
}

// POLS is the last chunk, so any shorter prefix lacks part of it and must give a message; only the
// full length loads.
TEST(LwobReader, EveryCutOfAValidFileIsHandled) {
    // Truncating a file anywhere must give a message or a whole object, never
    // a read outside the data (checked under the sanitizers).
    const std::string full = test::lwob(test::chunk("SRFS", "ab") + triangle_pnts() + triangle_pols());
    // The bound is inclusive so that the uncut file is tried too; length 0 covers empty input.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(length);
        // The prefix is copied into an allocation of its own. Passing a shorter length over the
        // full string would let an overrun land on valid bytes, where the sanitizers would not see
        // it.
        std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(length));
        LwobObject object;
        Status result = parse_lwob(bytes.data(), bytes.size(), object);
        if (length == full.size()) EXPECT_EQ(result.message(), "");
        else EXPECT_NE(result.message(), "");
    }
}

// ---- through load_object: the scene record and the failures ---------------

using LoadObject = scene_test::SceneTest;

// The scene keeps the declared 39 bytes (36 plus 3 stray ones) and derives its counts from them:
// 39 / 12 gives 3 vertices and 10 / 2 gives 5 words.
TEST_F(LoadObject, FillsTheSceneWithTheDeclaredSizes) {
    std::string nine = test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}).substr(8);
    load(test::lwob(test::chunk("PNTS", nine + "abc") + triangle_pols()));
    EXPECT_EQ(scene.pntssize, 39);
    EXPECT_EQ(scene.polssize, 10);
    EXPECT_EQ(scene.vertex_count(), 3);
    EXPECT_EQ(scene.polygon_word_count(), 5);
    ASSERT_NE(scene.lwopoints, nullptr);
    EXPECT_EQ(scene.lwopoints[1].x, 1.0f);
    EXPECT_EQ(scene.lwopoints[2].y, 1.0f);
    ASSERT_NE(scene.lwopolys, nullptr);
    EXPECT_EQ(scene.lwopolys[0], 3);
    EXPECT_EQ(scene.lwopolys[3], 2);
    // The working arrays are only checked for having been allocated by the load; nothing is
    // claimed about their contents.
    EXPECT_NE(scene.lwopoints2, nullptr);
    EXPECT_NE(scene.lwopoints3, nullptr);
    EXPECT_NE(scene.lwonormals2, nullptr);
    EXPECT_NE(scene.lwonormals3, nullptr);
    EXPECT_NE(scene.lwofis, nullptr);

    // Releasing must clear the pointers and the sizes together, since the counts are derived from
    // the sizes and would otherwise describe arrays that are gone.
    scene.release();
    EXPECT_EQ(scene.lwopoints, nullptr);
    EXPECT_EQ(scene.lwopolys, nullptr);
    EXPECT_EQ(scene.lwopoints2, nullptr);
    EXPECT_EQ(scene.lwofis, nullptr);
    EXPECT_EQ(scene.vertex_count(), 0);
    EXPECT_EQ(scene.polygon_word_count(), 0);
    scene.release();  // a second release finds nothing to free
}

// What a record holds, every field, so that a swap that forgets one shows.
struct RecordFields {
    // Addresses, not contents: the comparison asks whether the same arrays changed hands, so a
    // copy with equal values would not match.
    const void* arrays[7];
    int32_t sizes[2];
    bool operator==(const RecordFields& other) const {
        return std::memcmp(arrays, other.arrays, sizeof arrays) == 0 && sizes[0] == other.sizes[0] &&
               sizes[1] == other.sizes[1];
    }
};

// The order here must match on both sides of a comparison, which it does because every record
// passes through this function. A new array in SceneData needs an entry here and a larger arrays
// member, or the swap test will not notice it.
RecordFields fields_of(const SceneData& s) {
    return RecordFields{{s.lwopoints, s.lwopolys, s.lwopoints2, s.lwopoints3, s.lwonormals2, s.lwonormals3,
                         s.lwofis},
                        {s.pntssize, s.polssize}};
}

// A replacement object is loaded into a record of its own and swapped in; the
// old object then goes with that record.
TEST_F(LoadObject, SwapExchangesTheWholeRecord) {
    load(test::lwob(triangle_pnts() + triangle_pols()));
    const std::string square = dir_.file("square.lwo");
    test::write_file(square, test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}) +
                                        test::pols({{0, 1, 2, 3}})));
    SceneData other;
    scene_test::load_into(square, other);

    // Both snapshots are taken before the swap, as they are what the exchanged records are
    // compared with.
    const RecordFields triangle = fields_of(scene);
    const RecordFields quad = fields_of(other);
    std::swap(scene, other);
    EXPECT_TRUE(fields_of(scene) == quad);
    EXPECT_TRUE(fields_of(other) == triangle);
    // The square has 4 points and one record of 4 + 2 = 6 words, so its counts differ from the
    // triangle's 3 and 5.
    EXPECT_EQ(scene.vertex_count(), 4);
    EXPECT_EQ(scene.polygon_word_count(), 6);
    EXPECT_EQ(other.vertex_count(), 3);

    // Releasing the old object leaves the new one whole.
    other.release();
    EXPECT_EQ(other.vertex_count(), 0);
    EXPECT_EQ(other.lwopoints, nullptr);
    // These values tell the two objects apart: the third point has x = 1 in the square but 0 in
    // the triangle, and word 4 is the square's last index, after the count in word 0.
    EXPECT_EQ(scene.lwopoints[2].x, 1.0f);
    EXPECT_EQ(scene.lwopolys[4], 3);
}

// The message is the fixed text and the detail is the specific reason. Two files can share a
// message and differ in detail, as the ILBM and LWO2 ones do.
struct FailingFile {
    const char* name;
    std::string bytes;
    std::string message;
    std::string detail;  // the reason line, after the path of the file
};

TEST_F(LoadObject, RefusedFilesGiveTheirMessageAndExitCode20) {
    // A valid object with only its form type changed, so the type alone causes the refusal and
    // selects the conversion hint.
    std::string lwo2 = test::lwob(triangle_pnts() + triangle_pols());
    std::memcpy(&lwo2[8], "LWO2", 4);
    const std::vector<FailingFile> cases = {
        {"not an object", std::string("FORM\0\0\0\4ILBM", 12), not_lwob,
         ": an IFF file of type \"ILBM\", not a LightWave object (LWOB)"},
        {"no polygons", test::lwob(triangle_pnts()), no_polygon, ": has points but no polygons"},
        {"bad index", test::lwob(triangle_pnts() + test::pols({{0, 1, 9}})),
         "Polygon names a point that does not exist\n", ": Polygon names a point that does not exist"},
        {"huge PNTS", test::lwob(raw_chunk("PNTS", 0x7FFFFFFF, "")),
         "PNTS chunk cut short by the end of the file\n", ": PNTS chunk cut short by the end of the file"},
        {"LightWave 6 object", lwo2, not_lwob,
         " is a LightWave 6+ (LWO2) object: convert it with mesh2lwob"},
    };
    for (const FailingFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file("x.lwo");
        test::write_file(path, c.bytes);
        // A new record for each file, so the null pointers checked below cannot be left from
        // another case.
        SceneData record;
        Status status = load_object(path.c_str(), record);
        // An assertion rather than an expectation: the checks after it make sense only for a
        // failed status, so the test stops here otherwise.
        ASSERT_TRUE(status.failed());
        EXPECT_EQ(status.message(), c.message);
        EXPECT_EQ(status.exit_code(), 20);
        EXPECT_EQ(status.detail(), path + c.detail);
        // Nothing is installed from a refused file.
        EXPECT_EQ(record.lwopoints, nullptr);
        EXPECT_EQ(record.lwopolys, nullptr);
        EXPECT_EQ(record.vertex_count(), 0);
    }
}

TEST_F(LoadObject, ADeviceIsReadOnlyAsFarAsItsHeader) {
    // Endless zeros: refused after the first twelve bytes.
    Status status = load_object("/dev/zero", scene);
    // The message is the one for a wrong header, not the open error, so the device was opened and
    // its first bytes were judged. A reader that first looked for the end of the data would never
    // return.
    ASSERT_TRUE(status.failed());
    EXPECT_EQ(status.message(), not_lwob);
    EXPECT_EQ(status.exit_code(), 20);
}

// Names that do not open as a regular file fail at once (a FIFO without a
// writer would otherwise wait for one) and say why.
TEST_F(LoadObject, WhatIsNotAFileIsAnOpenError) {
    const std::string fifo = dir_.file("pipe.lwo");
    // Mode 0600 lets the owner read and write the pipe, so the refusal comes from its being a FIFO
    // and not from its permissions.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir_.file("absent.lwo"), "No such file or directory"},
        {dir_.path(), "is a folder"},
        {fifo, "is a FIFO"},
    };
    // The message and exit code are the same for all three; only the detail, with the quoted path
    // and the reason, tells them apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Status status = load_object(c.path.c_str(), scene);
        ASSERT_TRUE(status.failed());
        EXPECT_EQ(status.message(), "File open error\n");
        EXPECT_EQ(status.exit_code(), 20);
        EXPECT_EQ(status.detail(), "cannot open '" + c.path + "': " + c.reason);
        EXPECT_EQ(scene.lwopoints, nullptr);
    }
}

// ---- the real objects of the shared test data ------------------------------

struct RealObject {
    const char* file;
    int32_t points;
    int32_t polygons;
};

// Point and polygon counts each file must give; the polygon count is found by walking the records,
// since the scene stores only the number of words.
const RealObject real_objects[] = {
    {"concave_polygon.lwo", 64, 1},
    {"box_cylindric_tex.lwo", 8, 6},
    {"format_detection.lwo", 24, 1},
    {"sphere_gloss.lwo", 266, 288},
};

// Each step passes the count word, the indexes and the surface word: a four-point polygon at word
// 0 leads to word 6. The walk has no bounds check inside a record, so it relies on a list that
// load_object has accepted.
int count_polygons(const SceneData& scene) {
    int polygons = 0;
    for (int32_t k = 0; k < scene.polygon_word_count(); k += scene.lwopolys[k] + 2) ++polygons;
    return polygons;
}

// The data folder is optional: without it the test is reported as skipped, not failed.
TEST_F(LoadObject, RealObjectsLoadWithTheirCounts) {
    const std::string folder = test::shared_testdata("lwob");
    if (folder.empty()) GTEST_SKIP() << "../shared/testdata/lwob is absent";
    for (const RealObject& object : real_objects) {
        SCOPED_TRACE(object.file);
        // The same scene is reused for all the files, so the previous object is released before
        // the next one is loaded.
        scene.release();
        Status status = load_object((folder + "/" + object.file).c_str(), scene);
        ASSERT_FALSE(status.failed()) << status.message();
        EXPECT_EQ(scene.vertex_count(), object.points);
        // These files hold whole points only, with no stray bytes after the last one.
        EXPECT_EQ(scene.pntssize % 12, 0);
        EXPECT_EQ(count_polygons(scene), object.polygons);
    }
}

}  // namespace
