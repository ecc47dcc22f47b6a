/*
 * Decodes a whole GIF with giflib and replays its images onto one canvas that lives across frames,
 * copying that canvas after each image. show_gif owns the giflib handle, while compose walks the
 * data already read and returns an error text, empty on success. Frames and pictures gathered
 * before an error stay in the result, so callers look at the error first.
 */
#include "gif_decode.h"

#include <gif_lib.h>

namespace rtool {

namespace {

uint32_t colour(const GifColorType& c) {
    return static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
}

std::string compose(const GifFileType& gif, ShownGif& shown) {
    shown.width = gif.SWidth;
    shown.height = gif.SHeight;
    std::vector<uint32_t> canvas(static_cast<std::size_t>(gif.SWidth) * static_cast<std::size_t>(gif.SHeight), 0);
    // Without a global table, or with a background index beyond it, the canvas stays 0, which is
    // black.
    if (gif.SColorMap && gif.SBackGroundColor < gif.SColorMap->ColorCount)
        canvas.assign(canvas.size(), colour(gif.SColorMap->Colors[gif.SBackGroundColor]));
    for (int n = 0; n < gif.ImageCount; ++n) {
        const SavedImage& image = gif.SavedImages[n];
        const GifImageDesc& d = image.ImageDesc;
        const std::string frame = "frame " + std::to_string(n + 1) + ": ";
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        if (DGifSavedExtensionToGCB(const_cast<GifFileType*>(&gif), n, &control) == GIF_ERROR)
            return frame + "no graphics control block";
        // Recorded before the checks below, so a refused image still appears in frames but has no
        // picture.
        shown.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.TransparentColor, d.ColorMap != nullptr,
                                control.DelayTime, control.DisposalMode});
        if (control.DisposalMode != DISPOSAL_UNSPECIFIED && control.DisposalMode != DISPOSE_DO_NOT)
            return frame + "disposal mode " + std::to_string(control.DisposalMode);
        if (d.Left < 0 || d.Top < 0 || d.Width < 1 || d.Height < 1 || d.Left + d.Width > gif.SWidth ||
            d.Top + d.Height > gif.SHeight)
            return frame + "outside the screen";
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif.SColorMap;
        if (!map) return frame + "no colour table";
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = image.RasterBits[static_cast<std::size_t>(y) * d.Width + x];
                // Tested before the range check, so a transparent index may lie beyond the colour
                // table.
                if (index == control.TransparentColor) continue;
                if (index >= map->ColorCount) return frame + "index " + std::to_string(index) + " outside the table";
                canvas[static_cast<std::size_t>(d.Top + y) * gif.SWidth + d.Left + x] = colour(map->Colors[index]);
            }
        shown.pictures.push_back(canvas);
    }
    return "";
}

}  // namespace

ShownGif show_gif(const std::string& path) {
    ShownGif shown;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        // GifErrorString gives null for a code it doesn't know, and adding null to a string is
        // undefined.
        shown.error = std::string("cannot open: ") + (GifErrorString(code) ? GifErrorString(code) : "?");
        return shown;
    }
    if (DGifSlurp(gif) == GIF_ERROR)
        shown.error = std::string("cannot read: ") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "?");
    else
        shown.error = compose(*gif, shown);
    // Frees the handle and the saved images; shown holds only copies, so it outlives them.
    DGifCloseFile(gif, &code);
    return shown;
}

}  // namespace rtool
