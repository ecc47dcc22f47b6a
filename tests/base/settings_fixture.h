// The settings record and the logical settings folders for the tests of
// src/base.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "base/vars.h"
#include "support/test_support.h"

namespace test {

// The settings as start-up has them before the file is read: the built-in
// values with the default texture name.
inline ViewerVars startup_vars() {
    ViewerVars vars = builtin_vars;
    std::strcpy(vars.envmapname, default_envmap_name);
    return vars;
}

// ENV:, ENVARC: and the temporary folder in fresh folders, each test in its
// own environment.
class SettingsFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("XDG_RUNTIME_DIR", runtime.path());
        env.set("XDG_CONFIG_HOME", config.path());
        env.set("TMPDIR", temporary.path());
    }
    ScopedEnv env;
    TempDir runtime, config, temporary;
    ViewerVars vars = startup_vars();
};

}  // namespace test
