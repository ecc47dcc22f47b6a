#include "host/web/web_settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/web/web_bridge.h"

namespace host {

void attach_web_settings() {
    // Emscripten's file-creation mask starts at 0777, so a save (which gives
    // a new file the permissions the mask leaves) would make a file no one
    // can read back; a page gets the mask a desktop session has.
    umask(022);
    setenv("XDG_RUNTIME_DIR", web_runtime_folder, 1);
    setenv("XDG_CONFIG_HOME", web_config_folder, 1);
    // The variables' folders exist, as they do on a desktop; the ombix
    // folders inside are made as the viewer needs them.
    std::error_code error;
    std::filesystem::create_directories(web_runtime_folder, error);
    std::filesystem::create_directories(web_config_folder, error);
    const std::string env = std::string(web_runtime_folder) + "/ombix";
    const std::string envarc = std::string(web_config_folder) + "/ombix";
    ombix_web_attach_settings(env.c_str(), envarc.c_str());
}

}  // namespace host
