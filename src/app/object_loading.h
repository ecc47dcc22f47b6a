// The viewer's one way to read an object file: LWOB objects as ever, other
// meshes through the import with the run's settings, abandoned when a quit
// is asked for during a long import.
#pragma once
#include <string>

#include "base/failure.h"

struct Viewer;
struct SceneData;

// Reads path into scene (an empty record). cancelled is set, and nothing is
// read, when the user asked to quit while the import ran.
Status load_viewer_object(Viewer& viewer, const std::string& path, SceneData& scene, bool& cancelled);
