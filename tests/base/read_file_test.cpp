// Reading in pieces: a read of a device that never ends stops at its limit,
// or as soon as a quit is asked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/read_file.h"

namespace {

TEST(ReadFile, AnEndlessDeviceStopsAtTheLimitOrWhenAQuitIsAsked) {
    OpenFile file;
    ASSERT_FALSE(open_for_reading("/dev/zero", file).failed());
    std::FILE* zero = file.get();
    std::string out;
    EXPECT_EQ(read_rest(zero, 100000, out), ReadResult::too_large);
    EXPECT_EQ(out.size(), 100000u);

    out.clear();
    int asked = 0;
    ReadStop quit{[](void* count) { return ++*static_cast<int*>(count) == 3; }, &asked};
    EXPECT_EQ(read_rest(zero, std::size_t{1} << 32, out, quit), ReadResult::stopped);
    EXPECT_EQ(asked, 3);
    // Asked once a mebibyte: the read ended within a piece of the third ask.
    EXPECT_GE(out.size(), std::size_t{3} << 20);
    EXPECT_LT(out.size(), (std::size_t{3} << 20) + 16384);

    out.clear();
    EXPECT_EQ(read_object_rest(zero, out), ReadResult::too_large);
    EXPECT_EQ(out.size(), max_object_bytes);
}

}  // namespace
