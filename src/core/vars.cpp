#include "core/vars.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/paths.h"

namespace {

// The program's built-in values. The texture name stays empty here: start-up
// copies the default name in as its first step.
constexpr ViewerVars builtin_vars = {
    1.0, 1.0, 1.0,  // gamma_r, gamma_g, gamma_b
    0.0,            // rotate_speed
    1,              // obj_style
    0,              // clear_style
    1,              // fps_counter
    0,              // dots
    25600,          // dot_lum
    2560,           // dot_lum_blur
    0,              // internal_c2p
    0,              // mode_id
    320,            // width
    256,            // height
    {},             // envmapname
};

}  // namespace

ViewerVars viewer_vars = builtin_vars;

void vars_subsystem_reset() { viewer_vars = builtin_vars; }

void reset_vars() {
    ViewerVars& v = viewer_vars;
    v.gamma_r = v.gamma_g = v.gamma_b = 1.0;
    v.rotate_speed = 0.0;
    v.fps_counter = 1;
    v.internal_c2p = 0;
    v.dot_lum = 25600;
    v.dot_lum_blur = 2560;
    v.obj_style = 1;
    v.clear_style = 0;
    v.dots = 0;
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

void save_vars(const char* path) {
    std::string target = host_path(path, PathUse::write);
    if (target.empty()) return;
    // A vars file that is a link is saved where the link leads, as writing
    // through it would.
    if (char* real = realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    // A file that could not be opened for writing is left as it is.
    struct stat old_file;
    bool exists = ::stat(target.c_str(), &old_file) == 0;
    if (exists && (!S_ISREG(old_file.st_mode) || access(target.c_str(), W_OK) != 0)) return;
    // Write a temporary file beside the target and rename it over the old one,
    // so an interrupted save never leaves a half-written settings file.
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? old_file.st_mode & 07777 : 0666 & ~mask);
    std::string text = format_vars(viewer_vars);
    bool written = true;
    for (std::size_t done = 0; done < text.size();) {
        ssize_t got = write(fd, text.data() + done, text.size() - done);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            written = false;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (close(fd) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) unlink(temporary.c_str());
}

int load_vars(const char* path) {
    std::string source = host_path(path, PathUse::read);
    if (source.empty()) return 0;
    std::FILE* file = std::fopen(source.c_str(), "r");
    if (!file) return 0;
    // The fourteen lines are short; a megabyte is far more than any vars file
    // needs and bounds what an odd file can make the program read.
    std::string text;
    char buffer[4096];
    std::size_t got;
    while (text.size() < (1u << 20) && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    parse_vars(text.data(), text.size(), viewer_vars);
    return 1;
}
