#include "render/compose.h"

#include "render/background.h"
#include "render/band_pool.h"
#include "render/context.h"
#include "render/passes.h"
#include "render/triangle_list.h"

namespace {

using Pass = void (*)(RenderContext& frame, const PassBand& band);

// What a style does in one frame, in the order of its steps: the background,
// the depth buffer, the view update of the vertices, the pass or the dots.
struct FramePlan {
    bool clear_depth = false;
    bool project = false;      // rotate_project_points
    bool normals = false;      // rotate_normals
    bool intensities = false;  // every vertex intensity of the Gouraud style
    Pass pass = nullptr;
    bool vertex_dots = false;
    bool dot_effect = false;
};

FramePlan plan_effect(RenderContext&) {
    FramePlan plan;
    plan.dot_effect = true;
    return plan;
}

FramePlan plan_envmap(RenderContext& frame) {
    FramePlan plan;
    plan.clear_depth = plan.project = plan.normals = true;
    plan.pass = draw_envmap;
    plan.vertex_dots = frame.vars.dots != 0;
    return plan;
}

FramePlan plan_texturemap(RenderContext& frame) {
    FramePlan plan;
    plan.clear_depth = plan.project = true;
    plan.pass = draw_texturemap;
    plan.vertex_dots = frame.vars.dots != 0;
    return plan;
}

// Light rotation (styles 3 and 4) turns the light instead of the object: the
// object stays as it was last projected.
FramePlan plan_lightsourced(RenderContext& frame) {
    FramePlan plan;
    plan.clear_depth = true;
    if (frame.light.light_rotating) {
        rotate_light(frame.view, frame.light);
    } else {
        plan.project = true;
    }
    plan.pass = draw_lightsourced;
    plan.vertex_dots = frame.vars.dots != 0;
    return plan;
}

// Every vertex intensity is worked out before the pass (instead of at each
// vertex's first use): each depends on its own normal and the light alone, so
// the pass finds the values its cache would compute, whichever band draws
// first, and vertices no drawn polygon uses are never read.
FramePlan plan_fake_phong(RenderContext& frame) {
    FramePlan plan;
    plan.clear_depth = true;
    if (frame.light.light_rotating) {
        rotate_light(frame.view, frame.light);
    } else {
        plan.project = plan.normals = true;
    }
    plan.intensities = true;
    plan.pass = draw_phong;
    plan.vertex_dots = frame.vars.dots != 0;
    return plan;
}

FramePlan plan_zlight(RenderContext& frame) {
    FramePlan plan;
    plan.clear_depth = plan.project = true;
    plan.pass = draw_zlight;
    plan.vertex_dots = frame.vars.dots != 0;
    return plan;
}

FramePlan plan_dots(RenderContext&) {
    FramePlan plan;
    plan.project = true;
    plan.vertex_dots = true;
    return plan;
}

// The first half of a frame: the background, the depth buffer and the vertex
// work, all independent of each other. Band b of n takes the b-th part of the
// rows and of the vertices.
class PrepareJob final : public BandJob {
public:
    PrepareJob(RenderContext& frame, const FramePlan& plan) : frame_(frame), plan_(plan) {
        if (plan.project || plan.normals) rotation_ = object_rotation(frame.view);
        projection_ = projection_for(frame.target.width, frame.target.height);
    }

    void run(int32_t band, int32_t count) override {
        RenderTarget& target = frame_.target;
        const RowBand rows{band_start(target.height, band, count), band_start(target.height, band + 1, count)};
        prepare_background(frame_.vars.clear_style, target, rows);
        if (plan_.clear_depth) clear_zbuf(target, rows);

        SceneData& scene = frame_.scene;
        const int32_t vertices = scene.vertex_count();
        const int32_t first = band_start(vertices, band, count);
        const int32_t end = band_start(vertices, band + 1, count);
        if (plan_.project)
            rotate_project_range(rotation_, projection_, scene.lwopoints2, scene.lwopoints3, first, end);
        if (plan_.normals) rotate_normal_range(rotation_, scene.lwonormals2, scene.lwonormals3, first, end);
        if (plan_.intensities)
            vertex_intensities(frame_.light.light_rot, scene.lwonormals3, scene.lwofis, first, end);
    }

private:
    RenderContext& frame_;
    const FramePlan& plan_;
    Rotation rotation_{};
    Projection projection_{};
};

// Then the list of the triangles the pass draws, a part of the polygons per
// band.
class ListJob final : public BandJob {
public:
    ListJob(RenderContext& frame, TriangleList& list) : frame_(frame), list_(list) {}
    void run(int32_t band, int32_t) override { list_.list(frame_, band); }

private:
    RenderContext& frame_;
    TriangleList& list_;
};

// The second half: the pass and the dots, each band drawing its rows. The
// rows a pass can draw (6 .. height - 6) are shared out; the first and the
// last band also take the rows above and below them.
class DrawJob final : public BandJob {
public:
    DrawJob(RenderContext& frame, const FramePlan& plan, const TriangleList* listed)
        : frame_(frame), plan_(plan), listed_(listed) {}

    void run(int32_t band, int32_t count) override {
        const int32_t height = frame_.target.height;
        const int32_t drawn = height > 11 ? height - 11 : 0;
        RowBand rows{6 + band_start(drawn, band, count), 6 + band_start(drawn, band + 1, count)};
        if (band == 0) rows.begin = 0;
        if (band == count - 1) rows.end = height;
        if (plan_.pass) plan_.pass(frame_, PassBand{rows, frame_.bands, listed_});
        if (plan_.vertex_dots) draw_vertex_dots(frame_, rows);
        if (plan_.dot_effect) draw_dot_effect(frame_, rows);
    }

private:
    RenderContext& frame_;
    const FramePlan& plan_;
    const TriangleList* listed_;
};

// Bands per thread in the drawing half: more than one, since the rows are not
// equally busy (the object fills the middle of the frame) and a thread the
// system holds up leaves its bands to the others; few, since every band looks
// through the frame's whole list of triangles.
constexpr int32_t draw_bands_per_thread = 2;

void run_bands(RenderContext& frame, BandJob& job, int32_t bands) {
    if (frame.bands) {
        frame.bands->run(job, bands);
    } else {
        job.run(0, 1);
    }
}

bool stopped(const RenderContext& frame) { return frame.bands && frame.bands->stopped(); }

using Planner = FramePlan (*)(RenderContext& frame);

void compose(RenderContext& frame, Planner planner) {
    const FramePlan plan = planner(frame);
    const int32_t threads = frame.bands ? frame.bands->thread_count() : 1;
    PrepareJob prepare(frame, plan);
    run_bands(frame, prepare, threads);
    if (stopped(frame)) return;
    // With one thread the list would only add work: the pass walks the
    // polygon stream itself.
    TriangleList* list = plan.pass && threads > 1 && frame.triangles && frame.triangles->built() ? frame.triangles
                                                                                                : nullptr;
    if (list) {
        list->begin_frame(threads);
        ListJob listing(frame, *list);
        run_bands(frame, listing, list->parts());
    }
    DrawJob draw(frame, plan, list);
    run_bands(frame, draw, threads > 1 ? threads * draw_bands_per_thread : 1);
}

void style_effect(RenderContext& frame) { compose(frame, plan_effect); }
void style_envmap(RenderContext& frame) { compose(frame, plan_envmap); }
void style_texturemap(RenderContext& frame) { compose(frame, plan_texturemap); }
void style_lightsourced(RenderContext& frame) { compose(frame, plan_lightsourced); }
void style_fake_phong(RenderContext& frame) { compose(frame, plan_fake_phong); }
void style_zlight(RenderContext& frame) { compose(frame, plan_zlight); }
void style_dots(RenderContext& frame) { compose(frame, plan_dots); }

}  // namespace

const RenderStyle render_styles[style_count] = {
    {0, "dot effect", "mode: effekt bazmeg :)", style_effect},
    {1, "envmap", "mode: envmap", style_envmap},
    {2, "texturemap", "mode: texturemap", style_texturemap},
    {3, "lightsourced", "mode: lightsourced", style_lightsourced},
    {4, "fake (gouraud) phong", "mode: fake (gouraud) phong", style_fake_phong},
    {5, "Z-light", "mode: Z-light", style_zlight},
    {6, "dots", "mode: dots", style_dots},
};

const RenderStyle* find_style(int32_t number) {
    if (number < 0 || number >= style_count) return nullptr;
    return &render_styles[number];
}

void render_frame(RenderContext& frame) {
    if (const RenderStyle* style = find_style(frame.vars.obj_style)) style->compose(frame);
}
