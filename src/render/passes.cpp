#include "render/passes.h"

#include "render/context.h"
#include "render/raster.h"

namespace {

inline void put_position(RasterVertex& corner, const Float3& p) {
    corner.x = p.x;
    corner.y = p.y;
    corner.z = p.z;
}

// Walks the polygon stream: facing test on the first three corners, then the
// fan (P1, P2, P3), (P1, P3, P4), ... handed to the style's filler. Polygons of
// fewer than three corners are skipped. The reader has made sure that every
// record lies inside the stream and names existing vertices.
template <class Style>
void walk_polygons(const RenderContext& frame, Style& style) {
    const uint16_t* const polys = frame.scene.lwopolys;
    const Float3* const points = frame.scene.lwopoints3;
    const int64_t words = frame.scene.polygon_word_count();
    const int32_t doubleside = frame.flags.doubleside;
    const int32_t flipped = frame.flags.flipped;

    int64_t k = 0;
    while (k < words) {
        const int64_t n = polys[k];
        const uint16_t* const index = polys + k + 1;
        k += n + 2;
        if (n < 3) continue;

        if (doubleside == 0) {
            const Float3& p1 = points[index[0]];
            const Float3& p2 = points[index[1]];
            const Float3& p3 = points[index[2]];
            // Clockwise on the screen (rows grow downwards) is front; zero
            // area is not.
            const bool front = (p2.x - p1.x) * (p3.y - p1.y) > (p2.y - p1.y) * (p3.x - p1.x);
            const bool drawn = (front && flipped == 0) || (!front && flipped == 1);
            if (!drawn) continue;
        }

        style.corner(0, index[0]);
        style.corner(1, index[1]);
        style.corner(2, index[2]);
        style.first_triangle(index);
        style.fill();
        for (int64_t i = 2; i < n - 1; ++i) {
            style.corner(0, index[0]);
            style.corner(1, index[i]);
            style.corner(2, index[i + 1]);
            style.fill();
        }
    }
}

// The styles keep one work record each, overwritten for every triangle. The
// fillers sort their corners, so every corner is written anew before every
// triangle.

struct ZlightStyle {
    const RenderTarget& target;
    const Float3* points;
    DepthTriangle record;
    void corner(int slot, uint16_t v) { put_position(record.v[slot], points[v]); }
    void first_triangle(const uint16_t*) {}
    void fill() { fill_depthlit(target, record); }
};

struct LightsourcedStyle {
    const RenderTarget& target;
    const Float3* points;
    Float3 light;
    RasterTriangle record;
    void corner(int slot, uint16_t v) { put_position(record.v[slot], points[v]); }
    // One intensity per polygon, from its first triangle; the flat filler
    // neither moves nor changes it, so the rest of the fan keeps it.
    void first_triangle(const uint16_t* index) {
        record.intensity[0] = face_intensity(light, points[index[0]], points[index[1]], points[index[2]]);
    }
    void fill() { fill_flat(target, record); }
};

struct PhongStyle {
    const RenderTarget& target;
    const Float3* points;
    const Float3* normals;
    float* cache;
    Float3 light;
    RasterTriangle record;
    void corner(int slot, uint16_t v) {
        put_position(record.v[slot], points[v]);
        // Each vertex's intensity is computed once per frame, at its first use.
        if (cache[v] == -1.0f) cache[v] = vertex_intensity(light, normals[v]);
        record.intensity[slot] = cache[v];
    }
    void first_triangle(const uint16_t*) {}
    void fill() { fill_gouraud(target, record); }
};

// Texture coordinates from the x and y of a per-vertex vector: the rotated
// normal for the environment map, the object-space point for the texture map.
struct TexturedStyle {
    const RenderTarget& target;
    const Float3* points;
    const Float3* coords;
    const uint8_t* texels;
    RasterTriangle record;
    void corner(int slot, uint16_t v) {
        put_position(record.v[slot], points[v]);
        record.u[slot] = coords[v].x;
        record.vv[slot] = coords[v].y;
    }
    void first_triangle(const uint16_t*) {}
    void fill() { fill_textured(target, record, texels); }
};

}  // namespace

void draw_envmap(RenderContext& frame) {
    TexturedStyle style{frame.target, frame.scene.lwopoints3, frame.scene.lwonormals3, frame.texture, {}};
    walk_polygons(frame, style);
}

void draw_texturemap(RenderContext& frame) {
    TexturedStyle style{frame.target, frame.scene.lwopoints3, frame.scene.lwopoints2, frame.texture, {}};
    walk_polygons(frame, style);
}

void draw_lightsourced(RenderContext& frame) {
    LightsourcedStyle style{frame.target, frame.scene.lwopoints3, frame.light.light_rot, {}};
    walk_polygons(frame, style);
}

void draw_phong(RenderContext& frame) {
    PhongStyle style{frame.target, frame.scene.lwopoints3, frame.scene.lwonormals3, frame.scene.lwofis,
                     frame.light.light_rot, {}};
    walk_polygons(frame, style);
}

void draw_zlight(RenderContext& frame) {
    ZlightStyle style{frame.target, frame.scene.lwopoints3, {}};
    walk_polygons(frame, style);
}
