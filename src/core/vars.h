// The viewer's settings record and its text file (the vars file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t envmapname_size = 276;  // bytes, with the terminating NUL

struct ViewerVars {
    double gamma_r;
    double gamma_g;
    double gamma_b;
    double rotate_speed;
    int32_t obj_style;
    int32_t clear_style;
    int32_t fps_counter;
    int32_t dots;
    int32_t dot_lum;
    int32_t dot_lum_blur;
    int32_t internal_c2p;
    uint32_t mode_id;
    int32_t width;
    int32_t height;
    char envmapname[envmapname_size];
};

extern ViewerVars viewer_vars;

// Built-in values of every field (envmapname empty until start-up copies the
// default name in). Tests call this to start from a clean record.
void vars_subsystem_reset();

void reset_vars();
void save_vars(const char* path);
int load_vars(const char* path);

// The fourteen lines of the file for the given record.
std::string format_vars(const ViewerVars& vars);
// Reads lines 1 to 13 from text in memory, as far as they match.
void parse_vars(const char* text, std::size_t length, ViewerVars& vars);

// The two fixed paths.
constexpr const char* env_vars_path = "ENV:Ombix.vars";
constexpr const char* envarc_vars_path = "ENVARC:Ombix.vars";
