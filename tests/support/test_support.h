// Helpers shared by the test programs.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

// A fresh, empty folder that is removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// Sets environment variables for the life of the object and restores the
// former values (or their absence) afterwards.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
private:
    void remember(const std::string& name);
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct ChildResult {
    int exit_code = -1;   // -1 when killed by a signal
    int signal = 0;
    std::string out;      // standard output
    std::string err;      // standard error
};

// Runs a program with arguments (argv[0] included) and extra environment
// variables (added to the current environment; a value of "\x01" removes the
// variable), in the given working folder (empty: the current one). Standard
// input is /dev/null.
ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env = {},
                      const std::string& cwd = "", int timeout_seconds = 60);

// Paths of the build and the source tree.
std::string build_dir();
std::string source_dir();
// ../shared/testdata/<sub>, or empty when that folder is absent.
std::string shared_testdata(const std::string& sub);

// Big-endian writers for building LWOB files in tests.
void put_be32(std::string& out, uint32_t value);
void put_be16(std::string& out, uint16_t value);
void put_float(std::string& out, float value);
// A chunk: 4-character id, 32-bit length, data (no pad byte).
std::string chunk(const char* id, const std::string& data);
// FORM LWOB around the given chunks.
std::string lwob(const std::string& chunks);
// A PNTS chunk from coordinates, and a POLS chunk from polygon index lists
// (surface 1 each).
std::string pnts(const std::vector<float>& xyz);
std::string pols(const std::vector<std::vector<uint16_t>>& polygons);

}  // namespace test
