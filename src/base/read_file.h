// Opening and reading the files the programs are given (objects, textures,
// settings, input scripts) so that no name can make them block or read
// without end.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "base/failure.h"
#include "base/owned.h"

// Opens for reading without ever blocking: only regular files and character
// devices open (in the page, only regular files). A folder, a FIFO or a socket counts as a file that cannot be
// opened. When it does not open, the failure's message is the reason (such as
// "No such file or directory" or "is a FIFO") and file stays empty.
Status open_for_reading(const std::string& path, OpenFile& file);

enum class ReadResult { complete, too_large, failed, stopped };

// Asked between the pieces of a long read whether to give it up (the program
// was asked to quit, or a stop signal came): a read is never longer than one
// piece after that.
struct ReadStop {
    bool (*asked)(void* context) = nullptr;
    void* context = nullptr;
    bool requested() const { return asked && asked(context); }
};

// Reads the rest of the file into out, at most limit bytes: too_large when
// there is more, failed on a read error (out then holds what arrived),
// stopped when stop asked for it.
ReadResult read_rest(std::FILE* file, std::size_t limit, std::string& out, ReadStop stop = {});

// The largest object file the programs read, in any format: far more than an
// object of 65,536 points and millions of polygons takes, and little enough
// that a huge file is refused before it fills memory.
constexpr std::size_t max_object_bytes = std::size_t{64} << 20;

// The rest of an object file (out may hold its first bytes already): a
// regular file larger than max_object_bytes is too_large at once, without a
// byte more read; anything else is read as read_rest does, at most
// max_object_bytes in all.
ReadResult read_object_rest(std::FILE* file, std::string& out, ReadStop stop = {});
