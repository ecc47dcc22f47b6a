// Bad input that strangers' files can bring to the whole viewer, beyond what
// the reader's own tables cover: each ends in a stated, harmless outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app_fixture.h"
#include "app/texture_choice.h"
#include "scene/texture.h"
#include "support/test_support.h"
#include "support/viewer_fixture.h"

namespace {

// A texture of 0 bytes leaves the zeroed buffer; one of a megabyte gives its
// first 65536 bytes. Both start and run normally.
TEST(HostileTexture, EmptyAndOversizedFiles) {
    test::TempDir work, runtime;
    std::string object = work.file("tri.lwo");
    test::write_file(object, test::lwob(test::pnts({0, 0, 0, 1, 0, 0, 0, 1, 0}) + test::pols({{0, 1, 2}})));
    std::filesystem::create_directories(runtime.path() + "/ombix");
    for (std::size_t size : {std::size_t{0}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        test::write_file(work.file("tex.chunky"), std::string(size, '\x80'));
        test::write_file(runtime.path() + "/ombix/Ombix.vars",
                         "gammas: 1 1 1\nrotate: 0\nobj style: 2\nclear style: 0\nfps: 1\ndots: 0\n"
                         "dot lum: 1\ndot lum in blur: 1\ninternal c2p enabled: 0\n"
                         "envmap filename: " + work.file("tex.chunky") + "\n");
        auto r = test::run_child({test::build_dir() + "/tests/ombix-headless", object},
                                 {{"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CONFIG_HOME", work.path()}});
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_NE(r.out.find("number of frames: 1\n"), std::string::npos);
    }
    // In process: the start-up load of the large file, then a reload of the
    // empty one, which changes nothing in the buffer.
    test::TestViewer t;
    std::string big(std::size_t{1} << 20, '\x01');
    big[envmapsize - 1] = '\x02';
    big[envmapsize] = '\x03';
    test::write_file(work.file("big.chunky"), big);
    std::strcpy(t.viewer.settings.vars.envmapname, work.file("big.chunky").c_str());
    ASSERT_FALSE(load_envmap(t.viewer).failed());
    const uint8_t* texture = t.viewer.renderer.texture.envmapbuf.get();
    EXPECT_EQ(texture[0], 1);
    EXPECT_EQ(texture[envmapsize - 1], 2);
    test::write_file(work.file("empty.chunky"), "");
    t.host.push_file_answer(work.path(), "empty.chunky");
    ASSERT_TRUE(reload_envmap(t.viewer));
    EXPECT_EQ(t.viewer.renderer.texture.envmapbuf.get(), texture);
    EXPECT_EQ(texture[0], 1);  // nothing arrived, so nothing changed
    EXPECT_EQ(texture[envmapsize - 1], 2);
}

// A requester answer naming a folder (an empty file field) is not a texture:
// the reload refuses it as any file that does not open, and says why.
TEST(HostileTexture, FolderChosenInTheRequesterDoesNotOpen) {
    test::TempDir folder;
    test::TestViewer t;
    t.viewer.renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::calloc(envmapsize, 1)));
    t.host.push_file_answer(folder.path(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reload_envmap(t.viewer));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ombix-test: cannot open texture '" + folder.path() + "/': is a folder\n");
}

}  // namespace
