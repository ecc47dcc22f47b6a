// The renderer's own steps: installing an object (preparation, the bands'
// triangles, the first projection at the right size) and composing a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/render_fixture.h"
#include "render/renderer.h"
#include "scene/lwob.h"
#include "scene/prepare.h"
#include "scene/scene.h"
#include "scene/texture.h"

namespace {

// A tetrahedron of four triangles, offset from the origin so that the
// preparation's centring shows, and as many points as corners.
LwobObject tetrahedron(float size) {
    LwobObject object;
    object.points = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}, {0, 0, size}};
    for (Float3& p : object.points) p.x += 5.0f;
    object.polys = {3, 0, 2, 1, 1, 3, 0, 1, 3, 1, 3, 1, 2, 3, 1, 3, 2, 0, 3, 1};
    object.pntssize = static_cast<int32_t>(object.points.size() * 12);
    object.polssize = static_cast<int32_t>(object.polys.size() * 2);
    return object;
}

void load(const LwobObject& object, SceneData& scene) {
    ASSERT_FALSE(install_object(object, scene).failed());
    ASSERT_FALSE(alloc_work_arrays(scene).failed());
}

// The projected points an object gets when prepared and projected at a size
// by hand.
std::vector<Float3> projected_by_hand(const LwobObject& object, const ViewAngles& view, int32_t width,
                                      int32_t height) {
    SceneData scene;
    load(object, scene);
    prepare_object(scene);
    rotate_project_points(view, scene, width, height);
    return {scene.lwopoints3.get(), scene.lwopoints3 + scene.vertex_count()};
}

bool same_points(const Float3* points, const std::vector<Float3>& expected) {
    return std::memcmp(points, expected.data(), expected.size() * sizeof(Float3)) == 0;
}

TEST(Renderer, InstallProjectsAtTheSettingsSizeUntilTheTargetIsOpenThenAtItsSize) {
    struct Case {
        const char* name;
        bool target_open;
        int32_t width, height;  // the size the projection must use
    };
    const Case cases[] = {{"before the display opens", false, 320, 256}, {"with the display open", true, 200, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerVars vars = builtin_vars;
        vars.width = 320;
        vars.height = 256;
        Renderer renderer(vars);
        renderer.view.mouse_x = 40;
        renderer.view.auto_angle = 25.0;
        rtest::Frame frame(200, 100);
        if (c.target_open) renderer.target = frame.target();
        const LwobObject object = tetrahedron(2.0f);
        SceneData loaded;
        load(object, loaded);
        renderer.install(loaded);
        ASSERT_EQ(renderer.scene.vertex_count(), 4);
        EXPECT_TRUE(same_points(renderer.scene.lwopoints3, projected_by_hand(object, renderer.view, c.width, c.height)));
        EXPECT_TRUE(renderer.triangles.built());
    }
}

TEST(Renderer, InstallHandsBackTheObjectItReplaces) {
    ViewerVars vars = builtin_vars;
    Renderer renderer(vars);
    SceneData first;
    load(tetrahedron(2.0f), first);
    renderer.install(first);
    EXPECT_EQ(first.lwopoints, nullptr);  // there was none before

    LwobObject bigger = tetrahedron(3.0f);
    bigger.points.push_back({1, 1, 1});  // a fifth point no polygon uses
    bigger.pntssize += 12;
    SceneData second;
    load(bigger, second);
    renderer.install(second);
    EXPECT_EQ(renderer.scene.vertex_count(), 5);
    EXPECT_EQ(second.vertex_count(), 4);  // the first object, for its owner to release
    EXPECT_NE(second.lwopoints, nullptr);
}

TEST(Renderer, RenderComposesAFrameIntoTheTarget) {
    ViewerVars vars = builtin_vars;
    vars.obj_style = 1;  // envmap
    vars.width = 160;
    vars.height = 120;
    Renderer renderer(vars);
    rtest::Frame frame(160, 120);
    renderer.target = frame.target();
    ASSERT_FALSE(renderer.make_dots().failed());
    renderer.texture.envmapbuf.reset(static_cast<uint8_t*>(std::malloc(envmapsize)));
    ASSERT_NE(renderer.texture.envmapbuf, nullptr);
    std::memset(renderer.texture.envmapbuf.get(), 200, envmapsize);
    SceneData loaded;
    load(tetrahedron(2.0f), loaded);
    renderer.install(loaded);

    EXPECT_TRUE(renderer.render());
    EXPECT_GT(frame.lit_pixels(), 0);
    EXPECT_TRUE(frame.guards_intact());
}

}  // namespace
