/*
 * Output takes one of three routes, fixed by the path: a numbered path opens, writes and commits a
 * file of its own for each frame, a GIF appends every frame to one open file, and a single PNG or
 * PGM overwrites a kept copy that is encoded at the end. begin has to come first and finish last,
 * because the two single-file routes work on the file that begin opened. Encoding failures get the
 * path put in front of their reason, while those of opening and committing are passed on
 * unchanged.
 */
#include "frame_output.h"

#include <cstring>

namespace {

Status encode(std::FILE* stream, ImageFormat format, const FrameView& frame) {
    switch (format) {
    case ImageFormat::pgm:
        return write_pgm(stream, frame);
    case ImageFormat::png:
        return write_png(stream, frame);
    case ImageFormat::gif: {
        GifStream gif(stream);
        Status added = gif.add_frame(frame);
        return added.failed() ? added : gif.finish();
    }
    }
    return Status::failure("an image format this program does not write");
}

// The failure of writing the image into the file called path.
Status cannot_write(const std::string& path, const Status& problem) {
    return Status::failure("cannot write " + path + ": " + problem.message());
}

}  // namespace

Status write_image_file(const std::string& path, ImageFormat format, const FrameView& frame) {
    FileWriter file(path);
    Status opened = file.open();
    if (opened.failed()) return opened;
    Status encoded = encode(file.stream(), format, frame);
    if (encoded.failed()) return cannot_write(path, encoded);
    return file.commit();
}

FrameOutput::FrameOutput(OutPath path) : path_(std::move(path)) {}

FrameOutput::~FrameOutput() { abandon(); }

// The single output file is created before rendering, so that a folder that
// cannot be written is reported before the work rather than after it.
Status FrameOutput::begin() {
    if (path_.numbered) return Status{};
    file_ = std::make_unique<FileWriter>(path_.file_for(1));
    Status opened = file_->open();
    if (opened.failed()) return opened;
    if (path_.format == ImageFormat::gif) gif_ = std::make_unique<GifStream>(file_->stream());
    return Status{};
}

Status FrameOutput::add_frame(uint32_t number, const FrameView& frame) {
    ++frames_;
    if (path_.numbered) return write_image_file(path_.file_for(number), path_.format, frame);
    if (gif_) {
        Status added = gif_->add_frame(frame);
        return added.failed() ? cannot_write(file_->target(), added) : added;
    }
    // The view only points at the pixels, so they are copied here; finish encodes them after this
    // call has returned.
    std::size_t bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    last_pixels_.assign(frame.pixels, frame.pixels + bytes);
    std::memcpy(last_rgb_, frame.rgb, sizeof last_rgb_);
    last_width_ = frame.width;
    last_height_ = frame.height;
    return Status{};
}

Status FrameOutput::finish() {
    if (path_.numbered) return Status{};
    if (frames_ == 0) {
        // The message is built before abandon, which destroys the file whose name it quotes.
        Status nothing = Status::failure("no frame was rendered, so " + file_->target() + " was not written");
        abandon();
        return nothing;
    }
    Status written = gif_ ? gif_->finish()
                          : encode(file_->stream(), path_.format,
                                   FrameView{last_width_, last_height_, last_pixels_.data(), last_rgb_});
    // The GIF stream writes through the file's stream, and its destructor may still close a GIF
    // into it, so it has to go before the file is committed or discarded.
    gif_.reset();
    if (written.failed()) {
        Status failure = cannot_write(file_->target(), written);
        abandon();
        return failure;
    }
    Status committed = file_->commit();
    file_.reset();
    return committed;
}

void FrameOutput::abandon() {
    gif_.reset();
    if (file_) {
        file_->discard();
        file_.reset();
    }
}
