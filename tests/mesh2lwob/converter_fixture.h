// The converter run as a child process: a fixture with a working folder,
// inputs written into it, and the conversion read back with the viewer's own
// LWOB reader.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lwob_fixture.h"

namespace converter_test {

using lwob_test::Read;
using lwob_test::read_lwob;
using lwob_test::tool;

struct Converted {
    test::ChildResult child;
    Read lwo;
};

class Mesh2LwobTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::file_exists(tool("mesh2lwob"))) FAIL() << "mesh2lwob was not built: " << tool("mesh2lwob");
    }

    std::string input(const std::string& name, const std::string& text) {
        std::string path = dir.file(name);
        test::write_file(path, text);
        return path;
    }

    test::ChildResult run(std::vector<std::string> args) {
        args.insert(args.begin(), tool("mesh2lwob"));
        return test::run_child(args, {}, "", 120);
    }

    // As run(), with the child's address space capped where the build allows
    // it: the sanitizers reserve far more address space than any such cap,
    // so under them the child runs without one.
    test::ChildResult run_capped(std::vector<std::string> args, long megabytes) {
        if (!can_cap_address_space()) return run(args);
        std::vector<std::string> argv = {"/bin/bash", "-c",
                                         "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$@\"", "bash",
                                         tool("mesh2lwob")};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_child(argv, {}, "", 120);
    }

    static bool can_cap_address_space() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#else
        return true;
#endif
    }

    // Converts and reads the result back; the conversion must succeed.
    Converted convert(const std::string& in, std::vector<std::string> options = {}) {
        std::string out = dir.file("out.lwo");
        options.push_back(in);
        options.push_back(out);
        Converted r{run(options), {}};
        EXPECT_EQ(r.child.exit_code, 0) << r.child.err;
        if (r.child.exit_code == 0) {
            r.lwo = read_lwob(out);
            EXPECT_EQ(r.lwo.error, "");
        }
        return r;
    }

    // Names in the working folder other than the inputs: what a run left.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir dir;
};

}  // namespace converter_test
