#include "base/paths.h"

#include "base/read_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char env_prefix[] = "ENV:";
constexpr const char envarc_prefix[] = "ENVARC:";

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // Relative values are ignored, as the XDG conventions ask.
    if (value && value[0] == '/') return value;
    return "";
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "";
}

std::string envarc_folder() {
    std::string config = absolute_env("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = home_folder();
        if (home.empty()) return "";
        config = home + "/.config";
    }
    return config + "/ombix";
}

// True when path is a real folder (not a symbolic link) owned by this user
// that no one else can write. One that others could write is refused, not
// made private: another user could have planted a link in it already, which
// a save would then follow.
bool is_private_folder(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Copies the regular files of ENVARC: into a newly created ENV: folder, as the
// volatile settings are filled from the persistent ones at boot.
void fill_from_envarc(const std::string& env) {
    std::string envarc = envarc_folder();
    std::error_code error;
    if (envarc.empty() || !fs::is_directory(envarc, error)) return;
    for (const auto& entry : fs::directory_iterator(envarc, error)) {
        if (!entry.is_regular_file(error)) continue;
        fs::copy_file(entry.path(), fs::path(env) / entry.path().filename(),
                      fs::copy_options::skip_existing, error);
    }
}

// The ENV: folder, prepared for the use; empty when it cannot be used.
std::string env_folder(PathUse use) {
    std::string runtime = absolute_env("XDG_RUNTIME_DIR");
    bool private_fallback = runtime.empty();
    // Without a runtime folder, a private folder in the temporary folder
    // ($TMPDIR when it is set, else /tmp).
    std::string temporary = absolute_env("TMPDIR");
    if (temporary.empty()) temporary = "/tmp";
    std::string folder = private_fallback ? temporary + "/ombix-" + std::to_string(getuid())
                                          : runtime + "/ombix";
    struct stat st;
    bool exists = ::lstat(folder.c_str(), &st) == 0;
    if (!exists) {
        // Created on demand: for a save, or for a read when ENVARC: has
        // something to fill it with.
        std::string envarc = envarc_folder();
        std::error_code error;
        bool have_envarc = !envarc.empty() && fs::is_directory(envarc, error);
        if (use == PathUse::read && !have_envarc) return folder;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return "";
        if (private_fallback && !is_private_folder(folder)) return "";
        fill_from_envarc(folder);
        return folder;
    }
    // A shared /tmp can hold a folder or link planted by another user: use the
    // fallback only when it is our own real folder.
    if (private_fallback && !is_private_folder(folder)) return "";
    return folder;
}

std::string envarc_folder_for(PathUse use) {
    std::string folder = envarc_folder();
    if (folder.empty()) return "";
    if (use == PathUse::write) {
        std::error_code error;
        fs::create_directories(folder, error);
    }
    return folder;
}

}  // namespace

std::string host_path(const std::string& name, PathUse use) {
    if (starts_with(name, env_prefix)) {
        std::string folder = env_folder(use);
        return folder.empty() ? "" : folder + "/" + name.substr(std::strlen(env_prefix));
    }
    if (starts_with(name, envarc_prefix)) {
        std::string folder = envarc_folder_for(use);
        return folder.empty() ? "" : folder + "/" + name.substr(std::strlen(envarc_prefix));
    }
    return name;
}

std::string data_folder() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    std::vector<fs::path> candidates;
    if (!error) {
        fs::path dir = exe.parent_path();
        candidates = {dir / "../data", dir / "../../data", dir / "../share/ombix", dir / "data"};
    }
    candidates.emplace_back(OMBIX_INSTALL_DATA);
    candidates.emplace_back(OMBIX_SOURCE_DATA);
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate / "Ombix_envmap.chunky", error))
            return fs::weakly_canonical(candidate, error).string();
    }
    return "";
}

Status open_data_file(const char* name, OpenFile& file, std::string* opened) {
    Status here = open_for_reading(name, file);
    if (!here.failed()) {
        if (opened) *opened = name;
        return here;
    }
    if (name[0] == '/' || name[0] == '\0') return here;
    std::string folder = data_folder();
    if (folder.empty()) return here;
    std::string in_data = folder + "/" + name;
    if (open_for_reading(in_data, file).failed()) return here;
    if (opened) *opened = in_data;
    return Status{};
}

std::string user_folder(const char* variable) {
    std::string from_environment = absolute_env(variable);
    if (!from_environment.empty()) return from_environment;
    std::string config = absolute_env("XDG_CONFIG_HOME");
    const std::string home = home_folder();
    if (config.empty()) {
        if (home.empty()) return "";
        config = home + "/.config";
    }
    std::FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "r");
    if (!file) return "";
    // Lines NAME="$HOME/rest" or NAME="/absolute", a backslash taking the
    // next character as it stands; the last line for the name holds.
    std::string found;
    const std::size_t name_length = std::strlen(variable);
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, variable, name_length) != 0) continue;
        p += name_length;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p++ != '=') continue;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p++ != '"') continue;
        std::string value;
        if (std::strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"')) {
            if (home.empty()) continue;
            value = home;
            p += 5;
        } else if (*p != '/') {
            continue;
        }
        while (*p && *p != '"') {
            if (*p == '\\' && p[1] != '\0') ++p;
            value += *p++;
        }
        if (*p != '"') continue;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        found = value;
    }
    std::fclose(file);
    return found;
}
