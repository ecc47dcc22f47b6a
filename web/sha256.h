// SHA-256 of a block of memory, as lowercase hex: the digest the page writes
// for a frame, the same that sha256sum gives for the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

std::string sha256_hex(const uint8_t* data, std::size_t size);
