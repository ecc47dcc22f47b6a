// Finding the objects under the folders a contact sheet is made of.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a file is, from its first bytes and its name.
enum class FileKind {
    other,    // not for the sheet
    lwob,     // FORM....LWOB, whatever its name
    mesh,     // another IFF LightWave form (LWO2, LWLO), or a mesh by its extension
};

// The kind of a file that starts with these bytes (the first 12 or fewer)
// and has this name.
FileKind classify(const std::string& head, const std::string& name);

struct FoundFile {
    std::string path;     // as found: the source as given, then the folders below it
    std::string folder;   // the part of path before the name ("" for none)
    std::string name;     // the file name
    int64_t size = 0;
    int64_t mtime_ns = 0;  // last modification, in nanoseconds
    FileKind kind = FileKind::other;
};

struct ScanResult {
    std::vector<FoundFile> files;      // objects and meshes, sorted by path
    std::vector<std::string> problems;  // sources or folders that could not be read, one line each
};

// Walks each source (a file or a folder, folders recursively) and keeps the
// objects and meshes. Links to files are followed, links to folders are not
// (no loops, nothing outside the sources); only regular files are opened, so
// a FIFO or a device never blocks the walk. Paths under skip (the output
// folder) are left out.
ScanResult scan_sources(const std::vector<std::string>& sources, const std::string& skip);
