// The fan triangles of the scene's polygons, and for each frame the ones it
// draws: faced the right way, their corners sorted by row, with the rows they
// can reach. Listed once per frame in parts at the same time, so that each
// band of a pass finds its triangles in a short list instead of walking the
// whole polygon stream with its facing tests.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/owned.h"
#include "render/band_pool.h"

struct RenderContext;
struct SceneData;

// A fan triangle of this frame: its corners (vertex numbers) sorted by row
// as the fillers sort them, the rows it can draw (within 6 .. height - 6)
// and the number of its polygon.
struct ListedTriangle {
    uint16_t corner[3];
    int16_t top;
    int16_t bottom;
    uint32_t polygon;
};

class TriangleList {
public:
    // Finds where the polygons of the scene's stream begin and how many fan
    // triangles they have. False when memory runs out: the passes then walk
    // the stream themselves, which draws the same.
    bool build(const SceneData& scene);
    void release();
    bool built() const { return polygon_count_ == 0 || starts_ != nullptr; }

    // A frame's list is made in this many parts (1 .. max_band_threads);
    // before the parts are listed.
    void begin_frame(int32_t parts) { parts_ = parts < 1 ? 1 : parts > max_band_threads ? max_band_threads : parts; }
    int32_t parts() const { return parts_; }
    // The triangles of one part of the polygons, for the frame's projected
    // points and facing flags; the parts of a frame may be listed at the same
    // time, and together they list every triangle drawn, in stream order.
    void list(const RenderContext& frame, int32_t part);

    // Calls visit for each triangle of this frame that can reach a row of
    // rows, in stream order; stops when visit returns false.
    template <class Visit>
    void for_each(RowBand rows, Visit visit) const {
        for (int32_t part = 0; part < parts_; ++part) {
            const ListedTriangle* t = triangles_.get() + first_triangle_.get()[part_start(part)];
            const ListedTriangle* const end = t + listed_[part];
            for (; t < end; ++t) {
                if (t->bottom < rows.begin || t->top >= rows.end) continue;
                if (!visit(*t)) return;
            }
        }
    }

    // The stream words of a polygon: its corner count, then its corners.
    const uint16_t* polygon_words(const uint16_t* stream, uint32_t polygon) const {
        return stream + starts_.get()[polygon];
    }

private:
    int32_t part_start(int32_t part) const { return band_start(polygon_count_, part, parts_); }

    int32_t polygon_count_ = 0;                          // polygons of three corners or more
    std::unique_ptr<uint32_t[], FreeMemory> starts_;           // where each begins in the stream
    std::unique_ptr<uint32_t[], FreeMemory> first_triangle_;   // its first fan triangle; one more at the end
    std::unique_ptr<ListedTriangle[], FreeMemory> triangles_;  // a place for every fan triangle
    int32_t parts_ = 0;                                  // of the latest frame
    int32_t listed_[max_band_threads] = {};              // triangles listed by each part
};
