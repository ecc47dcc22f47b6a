// Parsing of FORM LWOB files from memory, apart from the file and the exit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "base/failure.h"
#include "base/types.h"

struct LwobObject {
    std::vector<Float3> points;     // whole points of the PNTS chunk
    int32_t pntssize = 0;           // declared PNTS length
    std::vector<uint16_t> polys;    // POLS words, host byte order
    int32_t polssize = 0;           // declared POLS length
};

// A refused file's failure holds the one-line message (ending in a line feed)
// that the program prints before exiting with code 20, and as its detail why,
// in the user's terms, where the message does not say (for example "has
// points but no polygons"); out is then empty.
Status parse_lwob(const uint8_t* data, std::size_t size, LwobObject& out);
