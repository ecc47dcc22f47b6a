// The settings folders of the viewer in a browser page. base/paths maps
// ENV: under $XDG_RUNTIME_DIR and ENVARC: under $XDG_CONFIG_HOME; in the page
// both are folders of the in-memory file system, kept in the browser's
// storage: ENV: in sessionStorage (it lasts as long as the tab, as ENV: lasts
// until the machine restarts), ENVARC: in localStorage. The files keep the
// viewer's own format; nothing of the settings code changes.
#pragma once

namespace host {

// The folders the two variables name in the page.
constexpr const char* web_runtime_folder = "/run/user/web";
constexpr const char* web_config_folder = "/home/web_user/.config";

// Points the two variables at those folders and keeps the ombix folders in
// them in the browser's storage. Safe to call more than once.
void attach_web_settings();

}  // namespace host
