#include "app/object_loading.h"

#include "app/viewer.h"
#include "import/object_file.h"

namespace {

// An import asks now and then whether to go on; a quit input waiting (a
// signal, a closed window, Esc, q, x, the left button) stops it, as it
// stops a long frame. The input stays queued for the frame loop.
class QuitWatch : public mesh_import::Watcher {
public:
    explicit QuitWatch(host::Host& host) : host_(host) {}
    bool cancelled() override { return host_.quit_pending(); }

private:
    host::Host& host_;
};

}  // namespace

Status load_viewer_object(Viewer& viewer, const std::string& path, SceneData& scene, bool& cancelled) {
    QuitWatch watch(viewer.host);
    return load_object_file(path, scene, viewer.import_settings, watch, cancelled);
}
