// ombix-gallery: thumbnails of every object under some folders, on one page.
#include <cstdio>
#include <new>
#include <string>

#include "gallery.h"

// The parse result is checked before the help and version flags, as a refused command line may
// leave the options partly filled in.
int main(int argc, char** argv) {
    try {
        GalleryOptions options;
        Status parsed = parse_gallery_options(argc, argv, options);
        if (parsed.failed()) {
            std::fprintf(stderr, "ombix-gallery: %s\nTry 'ombix-gallery --help' for more information.\n",
                         parsed.message().c_str());
            return parsed.exit_code();
        }
        if (options.help) {
            std::fputs(gallery_usage().c_str(), stdout);
            return 0;
        }
        if (options.version) {
            std::printf("ombix-gallery (Ombix) %s\n", OMBIX_VERSION);
            return 0;
        }
        return run_gallery(options);
    } catch (const std::bad_alloc&) {
        // A fixed string goes out through fputs, so this message builds no std::string at a moment
        // when memory has just run out.
        std::fputs("ombix-gallery: out of memory\n", stderr);
        return 1;
    }
}
