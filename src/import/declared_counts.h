// Element counts in a file's header held against the file's size, before the
// importer sizes its arrays from them.
#pragma once
#include <cstdint>
#include <string>

namespace mesh_import {

// How much of the start of a file check_declared_counts looks at.
constexpr std::size_t header_bytes = 64 * 1024;

// For a PLY (ascii or binary) or OFF file: empty when the file can hold the
// elements its header declares, otherwise the reason in one line, such as
// "the header declares 1000000000 vertices, but the file of 178 bytes can
// hold at most 0". head is the start of the file (up to header_bytes),
// file_size its whole size, extension its name's ending in lower case ("off"
// makes an OFF file without its keyword line count as one). Other formats,
// and headers it cannot follow, give an empty answer: the importer judges
// those.
std::string check_declared_counts(const std::string& head, uint64_t file_size, const std::string& extension);

}  // namespace mesh_import
