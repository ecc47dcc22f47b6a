// The program's single exit path.
#pragma once
#include "base/failure.h"

struct Viewer;

// Releases everything that has been acquired, in the fixed order: object
// arrays, texture, display (with its progress lines), host parts, dot sprite.
// Safe to call with any part acquired; a second call releases nothing more,
// and neither does a call before the start-up began.
void release_all(Viewer& viewer);

// The end of a run: releases everything, then prints the failure's message
// unchanged on the console (and its detail line on standard error), and gives
// the exit code: the failure's, or 0 without one.
int finish(Viewer& viewer, const Status& status);
