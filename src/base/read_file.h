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
// devices open. A folder, a FIFO or a socket counts as a file that cannot be
// opened. When it does not open, the failure's message is the reason (such as
// "No such file or directory" or "is a FIFO") and file stays empty.
Status open_for_reading(const std::string& path, OpenFile& file);

enum class ReadResult { complete, too_large, failed };

// Reads the rest of the file into out, at most limit bytes: too_large when
// there is more, failed on a read error (out then holds what arrived).
ReadResult read_rest(std::FILE* file, std::size_t limit, std::string& out);
