// Loading the texture named in the settings, with the file requester when it
// cannot be opened, and choosing another one.
#pragma once
#include "base/failure.h"

struct Viewer;

// Start-up: the texture buffer, then the file named by envmapname (from the
// current folder, then the data folder); when it does not open, the file
// requester chooses the name and the chosen file must open.
Status load_envmap(Viewer& viewer);
// Runs the file requester and rebuilds envmapname from what it holds when it
// closes. The requester opens in the folder of the texture in use, and after
// Cancel it names the texture in use, so Cancel reloads it.
void select_envmap(Viewer& viewer);
// The reload key: the requester, then the chosen file is read and "new
// texture loaded" announced. A file that cannot be opened is refused with a
// status line and the reason on standard error: the texture in use and its
// name stay, and the result is false.
bool reload_envmap(Viewer& viewer);
