// The loaded object and its per-vertex arrays.
#pragma once
#include <cstdint>
#include "base/failure.h"
#include "base/owned.h"
#include "base/types.h"

struct LwobObject;

// The memory of each array is the program's own (malloc), so that every
// allocation can fail with its own message; the record owns what it holds and
// moves (or swaps) as a whole.
struct SceneData {
    MallocArray<Float3> lwopoints;    // points of the PNTS chunk, prepared in place
    int32_t pntssize = 0;             // declared PNTS length in bytes
    MallocArray<uint16_t> lwopolys;   // words of the POLS chunk, host byte order
    int32_t polssize = 0;             // declared POLS length in bytes
    MallocArray<Float3> lwopoints2;   // prepared object-space points
    MallocArray<Float3> lwopoints3;   // rotated and projected points (screen x, screen y, depth)
    MallocArray<Float3> lwonormals2;  // object-space vertex normals, length 123
    MallocArray<Float3> lwonormals3;  // rotated vertex normals
    MallocArray<float> lwofis;        // per-vertex intensity cache, -1.0 = not yet computed

    // Whole points in the PNTS data (pntssize / 12); every per-vertex loop uses it.
    int32_t vertex_count() const { return pntssize / 12; }
    // Words in the POLS data (polssize / 2).
    int32_t polygon_word_count() const { return polssize / 2; }

    // Frees the arrays and empties the record.
    void release() { *this = SceneData{}; }
};

// Reads the object file into the chunk data. The failure carries the message
// the program ends with and a line for standard error that names the file.
Status load_object(const char* filename, SceneData& scene);
// Copies a parsed object into the chunk data (what load_object does after
// reading the file).
Status install_object(const LwobObject& object, SceneData& scene);
// The five per-vertex work arrays.
Status alloc_work_arrays(SceneData& scene);
