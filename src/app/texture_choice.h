// Loading the texture named in the settings, with the file requester when it
// cannot be opened, and choosing another one.
#pragma once
#include "base/console.h"
#include "base/failure.h"
#include "base/vars.h"
#include "host/host.h"

struct Texture;

// Start-up: the texture buffer, then the file named by envmapname (from the
// current folder, then the data folder); when it does not open, the file
// requester chooses the name and the chosen file must open.
Status load_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture);
// Runs the file requester and rebuilds envmapname from what it holds when it
// closes. The requester opens in the folder of the texture in use, and after
// Cancel it names the texture in use, so Cancel reloads it.
void select_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture);
// The reload key: the requester, then the chosen file must open.
Status reload_envmap(host::Host& host, const Console& console, ViewerVars& vars, Texture& texture);
