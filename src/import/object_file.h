// The object file a program is given (on the command line, dropped on the
// window, met while browsing a folder), read into the scene.
#pragma once
#include <string>

#include "base/failure.h"
#include "import/import.h"

struct SceneData;

// A file that begins "FORM", four bytes, "LWOB" (and anything that is not a
// regular file) is read by load_object exactly as ever, when the settings
// are the defaults. Any other regular file that the importer reads is
// converted in memory and then read by the same reader, so it gives the
// object that mesh2lwob's conversion of it would. A file neither reads
// fails with "This is not a(n) LW object\n" and the importer's reason as the
// detail. With other settings (scale, up axis) an LWOB file goes through the
// conversion too, its points placed as mesh2lwob would place them. cancelled
// is set, and nothing changes, when the watcher abandoned the import.
Status load_object_file(const std::string& path, SceneData& scene, const mesh_import::Settings& settings,
                        mesh_import::Watcher& watcher, bool& cancelled);
