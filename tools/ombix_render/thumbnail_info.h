// What a thumbnail run can tell about the object it drew, for a contact
// sheet: its points, polygons and the names of its surfaces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SceneData;

// The polygon records of the scene's stream (each: a count, its corners, a
// surface word), as the passes walk it.
int64_t polygon_count(const SceneData& scene);

// The surface names of a LightWave object's bytes, in order: those of the
// SRFS chunk of a FORM LWOB, or of the SURF chunks of a FORM LWO2. Nothing
// for another kind of file or one without them; a chunk cut short gives the
// names it holds.
std::vector<std::string> surface_names(const uint8_t* data, std::size_t size);

// The lines printed for a contact sheet: "points N", "polygons N",
// "format NAME" and one "surface NAME" line per surface, with control
// characters of the names shown as '?'.
std::string info_lines(int64_t points, int64_t polygons, const std::string& format,
                       const std::vector<std::string>& surfaces);
