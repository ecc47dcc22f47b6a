#include "base/vars.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_writer.h"
#include "base/paths.h"
#include "base/read_file.h"

void reset_vars(ViewerVars& v) {
    ViewerVars reset = builtin_vars;
    reset.mode_id = v.mode_id;
    reset.width = v.width;
    reset.height = v.height;
    std::memcpy(reset.envmapname, v.envmapname, envmapname_size);
    v = reset;
}

namespace {

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void append_format(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        std::size_t start = out.size();
        out.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&out[start], static_cast<std::size_t>(length) + 1, format, again);
        out.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
}

}  // namespace

std::string format_vars(const ViewerVars& v) {
    std::string out;
    append_format(out, "gammas: %lf %lf %lf\n", v.gamma_r, v.gamma_g, v.gamma_b);
    append_format(out, "rotate: %lf\n", v.rotate_speed);
    append_format(out, "obj style: %d\n", v.obj_style);
    append_format(out, "clear style: %d\n", v.clear_style);
    append_format(out, "fps: %d\n", v.fps_counter);
    append_format(out, "dots: %d\n", v.dots);
    append_format(out, "dot lum: %d\n", v.dot_lum);
    append_format(out, "dot lum in blur: %d\n", v.dot_lum_blur);
    append_format(out, "internal c2p enabled: %d\n", v.internal_c2p);
    append_format(out, "envmap filename: %s\n", v.envmapname);
    append_format(out, "ModeID: %d\n", static_cast<int32_t>(v.mode_id));
    append_format(out, "width: %d\n", v.width);
    append_format(out, "height: %d\n", v.height);
    out += "*** Please don't edit this file! ***";
    return out;
}

namespace {

// Formatted input from memory with the conventions of scanf, for the
// directives the vars file uses: literal text, white space (matches any run,
// also none), %lf, %d and %s. A directive that does not match stops the read;
// the position stays just before the text that failed, so the next line's read
// starts there, as consecutive fscanf calls on one file do.
class VarsScanner {
public:
    VarsScanner(const char* text, std::size_t length) : text_(text), end_(text + length) {}

    void read_line(const char* format, void* const* targets) {
        int target = 0;
        for (const char* f = format; *f;) {
            if (std::isspace(static_cast<unsigned char>(*f))) {
                skip_space();
                ++f;
            } else if (*f == '%') {
                bool ok = false;
                if (std::strncmp(f, "%lf", 3) == 0) {
                    ok = read_double(static_cast<double*>(targets[target++]));
                    f += 3;
                } else if (std::strncmp(f, "%d", 2) == 0) {
                    ok = read_int(static_cast<int32_t*>(targets[target++]));
                    f += 2;
                } else if (std::strncmp(f, "%s", 2) == 0) {
                    ok = read_word(static_cast<char*>(targets[target++]));
                    f += 2;
                }
                if (!ok) return;
            } else {
                if (text_ >= end_ || *text_ != *f) return;
                ++text_;
                ++f;
            }
        }
    }

private:
    void skip_space() {
        while (text_ < end_ && std::isspace(static_cast<unsigned char>(*text_))) ++text_;
    }

    // The number's text, copied out so that strtod/strtol never read past the
    // end of the data.
    std::string token() {
        const char* p = text_;
        while (p < end_ && !std::isspace(static_cast<unsigned char>(*p)) && p - text_ < 400) ++p;
        return std::string(text_, p);
    }

    bool read_double(double* out) {
        skip_space();
        std::string t = token();
        char* stop = nullptr;
        double value = std::strtod(t.c_str(), &stop);
        if (stop == t.c_str()) return false;
        *out = value;
        text_ += stop - t.c_str();
        return true;
    }

    bool read_int(int32_t* out) {
        skip_space();
        std::string t = token();
        const char* digits = t.c_str();
        if (*digits == '+' || *digits == '-') ++digits;
        if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
        char* stop = nullptr;
        errno = 0;
        long long value = std::strtoll(t.c_str(), &stop, 10);
        // Out-of-range numbers saturate instead of wrapping into nonsense.
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        *out = static_cast<int32_t>(value);
        text_ += stop - t.c_str();
        return true;
    }

    // One word up to the next white space. The buffer keeps at most 275
    // characters and its NUL; a longer word is cut, and the whole word is
    // consumed so that the following lines still read normally.
    bool read_word(char* out) {
        skip_space();
        if (text_ >= end_) return false;
        std::size_t kept = 0;
        while (text_ < end_ && !std::isspace(static_cast<unsigned char>(*text_))) {
            if (kept < envmapname_size - 1) out[kept++] = *text_;
            ++text_;
        }
        out[kept] = '\0';
        return true;
    }

    const char* text_;
    const char* end_;
};

}  // namespace

void parse_vars(const char* text, std::size_t length, ViewerVars& v) {
    VarsScanner scan(text, length);
    int32_t mode_id = static_cast<int32_t>(v.mode_id);
    {
        void* t[] = {&v.gamma_r, &v.gamma_g, &v.gamma_b};
        scan.read_line("gammas: %lf %lf %lf\n", t);
    }
    void* rotate[] = {&v.rotate_speed};
    scan.read_line("rotate: %lf\n", rotate);
    void* obj[] = {&v.obj_style};
    scan.read_line("obj style: %d\n", obj);
    void* clear[] = {&v.clear_style};
    scan.read_line("clear style: %d\n", clear);
    void* fps[] = {&v.fps_counter};
    scan.read_line("fps: %d\n", fps);
    void* dots[] = {&v.dots};
    scan.read_line("dots: %d\n", dots);
    void* lum[] = {&v.dot_lum};
    scan.read_line("dot lum: %d\n", lum);
    void* lum_blur[] = {&v.dot_lum_blur};
    scan.read_line("dot lum in blur: %d\n", lum_blur);
    void* c2p[] = {&v.internal_c2p};
    scan.read_line("internal c2p enabled: %d\n", c2p);
    void* name[] = {v.envmapname};
    scan.read_line("envmap filename: %s\n", name);
    void* mode[] = {&mode_id};
    scan.read_line("ModeID: %d\n", mode);
    v.mode_id = static_cast<uint32_t>(mode_id);
    void* width[] = {&v.width};
    scan.read_line("width: %d\n", width);
    void* height[] = {&v.height};
    scan.read_line("height: %d\n", height);
}

void save_vars(const char* path, const ViewerVars& vars) {
    std::string target = host_path(path, PathUse::write);
    if (target.empty()) return;
    // A settings file that is a FIFO nobody reads is not written: the viewer
    // must not hang on a key.
    (void)write_whole_file(target, format_vars(vars), FifoWait::never);
}

Status load_vars(const char* path, ViewerVars& vars) {
    std::string source = host_path(path, PathUse::read);
    if (source.empty()) return Status::failure(std::string(path) + ": the folder cannot be used");
    OpenFile file;
    Status opened = open_for_reading(source, file);
    if (opened.failed()) return opened;
    // The fourteen lines are short; a megabyte is far more than any vars file
    // needs and bounds what an odd file can make the program read.
    std::string text;
    (void)read_rest(file.get(), std::size_t{1} << 20, text);
    file.reset();
    parse_vars(text.data(), text.size(), vars);
    return Status{};
}
