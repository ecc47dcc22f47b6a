#include "render/compose.h"

#include <chrono>

#include "render/background.h"
#include "render/band_copy.h"
#include "render/band_order.h"
#include "render/band_pool.h"
#include "render/context.h"
#include "render/dot_list.h"
#include "render/passes.h"
#include "render/triangle_list.h"

namespace {

using Clock = std::chrono::steady_clock;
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

// The vertex work of a frame: the view update of the vertices and the
// Gouraud style's intensities, band b of n taking the b-th part of them; and
// when the vertex dots are listed, the dots of those vertices (the list's
// part b, begun with n parts).
class VertexJob final : public BandJob {
public:
    VertexJob(RenderContext& frame, const FramePlan& plan, DotList* vertex_dots)
        : frame_(frame), plan_(plan), vertex_dots_(vertex_dots) {
        if (plan.project || plan.normals) rotation_ = object_rotation(frame.view);
        projection_ = projection_for(frame.target.width, frame.target.height);
    }

    void run(int32_t band, int32_t count) override {
        SceneData& scene = frame_.scene;
        const int32_t vertices = scene.vertex_count();
        const int32_t first = band_start(vertices, band, count);
        const int32_t end = band_start(vertices, band + 1, count);
        if (plan_.project)
            rotate_project_range(rotation_, projection_, scene.lwopoints2, scene.lwopoints3, first, end);
        if (plan_.normals) rotate_normal_range(rotation_, scene.lwonormals2, scene.lwonormals3, first, end);
        if (plan_.intensities)
            vertex_intensities(frame_.light.light_rot, scene.lwonormals3, scene.lwofis, first, end);
        if (vertex_dots_) vertex_dots_->list_vertex_dots(scene.lwopoints3, band);
    }

private:
    RenderContext& frame_;
    const FramePlan& plan_;
    DotList* vertex_dots_;
    Rotation rotation_{};
    Projection projection_{};
};

// Then the list of the triangles the pass draws, sorted into the bands'
// bins, a part of the polygons per band.
class ListJob final : public BandJob {
public:
    ListJob(RenderContext& frame, TriangleList* list) : frame_(frame), list_(list) {}
    void run(int32_t part, int32_t) override { list_->list(frame_, part); }

private:
    RenderContext& frame_;
    TriangleList* list_;
};

// The dot effect's dots placed and binned, a part of them per band.
class EffectDotJob final : public BandJob {
public:
    EffectDotJob(RenderContext& frame, DotList* list) : frame_(frame), list_(list) {
        if (list) view_ = effect_view(frame.view, frame.target.width, frame.target.height);
    }
    void run(int32_t part, int32_t) override { list_->list_effect_dots(view_, frame_.dots, part); }

private:
    RenderContext& frame_;
    DotList* list_;
    EffectView view_{};
};

// Last, each band's rows: the background, the depth buffer, the pass and the
// dots, one after the other while the rows are in the cache. After the bands
// come the parts of the copy of the frame before (to the screen): each
// thread takes its own part once it has drawn its own bands, and a thread
// that has run out takes the parts of the others first, so the copy fills
// the gaps at the end of the frame instead of being a job of its own.
class DrawJob final : public BandJob {
public:
    DrawJob(RenderContext& frame, const FramePlan& plan, DrawBands bands, const TriangleList* listed,
            const DotList* dots, BandOrder* order, const int32_t* order_plan)
        : frame_(frame), plan_(plan), bands_(bands.count), rows_(bands), listed_(listed), dots_(dots),
          order_(order), order_plan_(order_plan) {}

    // The copy's parts for a frame drawn by threads (none without a copy):
    // two for each thread, so that the threads whose bands end first take
    // more of them.
    int32_t copy_parts(int32_t threads) {
        FrameCopy* const copy = frame_.previous_frame_copy;
        const int32_t wanted = copy_parts_per_thread * threads;
        copy_parts_ = !copy ? 0 : wanted < copy->most_parts() ? wanted : copy->most_parts();
        return copy_parts_;
    }
    static constexpr int32_t copy_parts_per_thread = 2;

    // The taken-th band to be taken.
    void run(int32_t taken, int32_t) override {
        if (taken >= bands_) return copy(taken - bands_);
        const int32_t band = order_plan_ ? order_plan_[taken] : taken;
        const Clock::time_point start = order_ ? Clock::now() : Clock::time_point{};
        int64_t list_wait = 0;
        RenderTarget& target = frame_.target;
        const RowBand rows = rows_.rows(band);
        prepare_background(frame_.vars.clear_style, target, rows);
        if (plan_.clear_depth) clear_zbuf(target, rows);
        if (plan_.pass) plan_.pass(frame_, PassBand{rows, frame_.bands, listed_, band, order_ ? &list_wait : nullptr});
        if (dots_) {
            dots_->draw(target, band);
        } else {
            if (plan_.vertex_dots) draw_vertex_dots(frame_, rows);
            if (plan_.dot_effect) draw_dot_effect(frame_, rows);
        }
        // The band's time tells the next frame's cut how busy its rows were.
        if (order_)
            order_->band_drawn(
                band, std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count() - list_wait,
                listed_->band_size(band));
    }

private:
    // The stage's bands begin while the list's last parts are listed, and
    // the pool counts the bands done of all stages together: a part of the
    // copy must not be counted before every vertex is done, which a listed
    // part of the list shows (the stage before the list's). So it waits for
    // one; an abandoned frame leaves the copy to FrameCopy::finish.
    void copy(int32_t part) {
        BandPool* const pool = frame_.bands;
        if (listed_ && !listed_->wait_listed(0, [pool] { return pool && pool->stopping(1); })) return;
        frame_.previous_frame_copy->run(part, copy_parts_);
    }

    RenderContext& frame_;
    const FramePlan& plan_;
    int32_t bands_;
    const DrawBands rows_;
    int32_t copy_parts_ = 0;
    const TriangleList* listed_;
    const DotList* dots_;
    BandOrder* order_;
    const int32_t* order_plan_;
};

// Bands per thread in the drawing: several, since the rows are not equally
// busy (the object fills the middle of the frame) and a thread the system
// holds up leaves its bands to the others; not too many, since a triangle
// that reaches several bands is set up in each, and a band has at least
// rows_per_band rows.
constexpr int32_t draw_bands_per_thread = 4;
// Fewer for a frame of dots alone: each band reads a bin of every part of
// the dots, and the dots, quick to draw, leave little to balance.
constexpr int32_t dot_bands_per_thread = 2;
constexpr int32_t rows_per_band = 8;
// Parts per thread of the vertex work (with the dots placed) and of the
// list: a thread that comes late to a frame (woken late, or its core taken)
// leaves its parts to the others, in pieces small enough to come out even.
constexpr int32_t vertex_parts_per_thread = 4;
// Fewer for a frame of dots alone, whose dots are listed with them: each
// band draws from every part's bin, a few dots each, and each part bins its
// dots for every band.
constexpr int32_t dot_parts_per_thread = 2;
constexpr int32_t list_parts_per_thread = 2;

// What tells frames apart for the choice of their thread count: the style,
// the background, the dots, the size and the object.
uint64_t frame_kind(const RenderContext& frame) {
    const ViewerVars& vars = frame.vars;
    uint64_t kind = static_cast<uint64_t>(vars.obj_style & 0xF) | static_cast<uint64_t>(vars.clear_style & 0x7) << 4 |
                    static_cast<uint64_t>(vars.dots != 0) << 7 |
                    static_cast<uint64_t>(frame.target.width & 0x1FFF) << 8 |
                    static_cast<uint64_t>(frame.target.height & 0x1FFF) << 21;
    kind ^= static_cast<uint64_t>(frame.scene.polygon_word_count()) << 34;
    return kind ^ static_cast<uint64_t>(frame.scene.vertex_count()) << 48;
}

// The dots a frame draws: the effect's or one at each vertex.
int32_t dot_count(const RenderContext& frame, const FramePlan& plan) {
    if (plan.dot_effect) return frame.dots.effect_dots;
    return plan.vertex_dots ? frame.scene.vertex_count() : 0;
}

// The work of a frame in the pool's units: its pixels, its triangles and
// its dots (each set up and splatted over a few dozen pixels).
int64_t frame_work(const RenderContext& frame, const FramePlan& plan) {
    int64_t work = static_cast<int64_t>(frame.target.width) * frame.target.height;
    if (plan.pass) work += 16 * frame.scene.polygon_word_count();
    if (plan.project || plan.vertex_dots) work += 4 * static_cast<int64_t>(frame.scene.vertex_count());
    work += 64 * static_cast<int64_t>(dot_count(frame, plan));
    return work;
}

// Where a frame drawn in bands places its dots once for all bands; none
// when it draws no dots, in one band, or the list has no room for them.
DotList* dot_list_for(const RenderContext& frame, const FramePlan& plan, int32_t parts, int32_t bands) {
    DotList* const list = frame.dot_list;
    if (!(plan.vertex_dots || plan.dot_effect) || bands <= 1 || !list) return nullptr;
    if (bands > DotList::max_bands || parts > DotList::max_parts || list->room() < dot_count(frame, plan))
        return nullptr;
    return list;
}

using Planner = FramePlan (*)(RenderContext& frame);

// A frame is one job of the pool in up to three stages, so the threads
// meet only where one stage needs all of the one before: the vertex work,
// the list of triangles (which needs every vertex projected), and the bands'
// rows (which need every triangle listed), with the copy of the frame before.
void compose(RenderContext& frame, Planner planner) {
    const FramePlan plan = planner(frame);
    BandPool* const pool = frame.bands;
    const int32_t threads = pool ? pool->threads_for(frame_kind(frame), frame_work(frame, plan)) : 1;

    const int32_t height = frame.target.height;
    const bool dots_alone = !plan.pass && (plan.vertex_dots || plan.dot_effect);
    int32_t bands = threads > 1 ? threads * (dots_alone ? dot_bands_per_thread : draw_bands_per_thread) : 1;
    const int32_t most_bands = DrawBands{height, 1}.drawn() / rows_per_band;
    if (bands > most_bands) bands = most_bands > 1 ? most_bands : 1;
    if (bands > TriangleList::max_bands) bands = TriangleList::max_bands;

    // With one thread the list would only add work: the pass walks the
    // polygon stream itself. The bands of a listed frame have their rows cut
    // to the work of the frame before.
    TriangleList* list = plan.pass && bands > 1 && frame.triangles && frame.triangles->built() ? frame.triangles
                                                                                              : nullptr;
    BandOrder* const order = list ? frame.band_order : nullptr;
    const DrawBands draw_bands = order ? order->bands(height, bands, frame.target.width) : DrawBands{height, bands};

    // The frame's dots placed once, in parts, into the bins of the bands
    // they reach: the vertex dots with their vertices, the effect's in a
    // stage of their own. One band places each dot as it splats it.
    const int32_t parts_per_thread = dots_alone ? dot_parts_per_thread : vertex_parts_per_thread;
    int32_t vertex_parts = threads > 1 ? threads * parts_per_thread : 1;
    if (vertex_parts > DotList::max_parts) vertex_parts = DotList::max_parts;
    DotList* const dots = dot_list_for(frame, plan, vertex_parts, bands);
    if (dots) dots->begin_frame(dot_count(frame, plan), vertex_parts, draw_bands, frame.target.width,
                                frame.dots.dot_sprite, dot_luminance(frame.vars));

    VertexJob vertices(frame, plan, dots && plan.vertex_dots ? dots : nullptr);
    EffectDotJob effect_dots(frame, dots && plan.dot_effect ? dots : nullptr);
    BandStage stages[3];
    int32_t stage_count = 0;
    if (plan.project || plan.normals || plan.intensities || (dots && plan.vertex_dots))
        stages[stage_count++] = BandStage{&vertices, vertex_parts};
    if (dots && plan.dot_effect) stages[stage_count++] = BandStage{&effect_dots, vertex_parts};

    ListJob listing(frame, list);
    if (list) {
        list->begin_frame(threads * list_parts_per_thread, draw_bands);
        stages[stage_count++] = BandStage{&listing, list->parts()};
    }
    // The bands of a listed frame, each thread's busiest first, as the
    // frame before had them.
    DrawJob draw(frame, plan, draw_bands, list, dots, order, order ? order->plan(bands, threads) : nullptr);
    // A listed frame's bands begin while the last parts are listed: the
    // background and depth buffer first, then each part's triangles once it
    // is listed.
    stages[stage_count++] = BandStage{&draw, bands + draw.copy_parts(threads), list != nullptr};

    if (pool) {
        pool->run(stages, stage_count);
        if (order && !pool->stopped()) order->frame_done(*list);
    } else {
        for (int32_t s = 0; s < stage_count; ++s)
            for (int32_t b = 0; b < stages[s].bands; ++b) stages[s].job->run(b, stages[s].bands);
    }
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
