// The loaded object and its per-vertex arrays.
#pragma once
#include <cstdint>
#include "core/types.h"

struct SceneData {
    Float3* lwopoints;    // points of the PNTS chunk, prepared in place
    int32_t pntssize;     // declared PNTS length in bytes
    uint16_t* lwopolys;   // words of the POLS chunk, host byte order
    int32_t polssize;     // declared POLS length in bytes
    Float3* lwopoints2;   // prepared object-space points
    Float3* lwopoints3;   // rotated and projected points (screen x, screen y, depth)
    Float3* lwonormals2;  // object-space vertex normals, length 123
    Float3* lwonormals3;  // rotated vertex normals
    float* lwofis;        // per-vertex intensity cache, -1.0 = not yet computed
};

extern SceneData scene;

// Frees everything and sets all fields to zero.
void scene_subsystem_reset();

// Whole points in the PNTS data (pntssize / 12); every per-vertex loop uses it.
inline int32_t vertex_count() { return scene.pntssize / 12; }
// Words in the POLS data (polssize / 2).
inline int32_t polygon_word_count() { return scene.polssize / 2; }

// Reads the object file; ends the program through close_all on failure.
void load_object(const char* filename);
void alloc_work_arrays();

// Copies a parsed object into the chunk data of `scene` (what load_object does
// after reading the file); the fuzz targets use it without a file.
struct LwobObject;
void install_object(const LwobObject& object);
// Releases the per-vertex arrays and the chunk data, in close_all's order.
void free_scene();
