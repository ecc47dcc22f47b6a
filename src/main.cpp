// The ombix viewer: the program's start-up linked with the SDL backend.
#include "core/startup.h"

int main(int argc, char** argv) { ombix_main(argc, argv); }
