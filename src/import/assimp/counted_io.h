// The importer's file access, raising the memory limit for every input file
// it opens (the mesh and whatever it refers to: a glTF's buffers, an OBJ's
// materials), so that the limit grows with the input as a whole; and asking
// the watcher before every read whether to go on, since many readers tell
// their progress rarely but read their input in blocks as they parse it.
#pragma once
#include <assimp/DefaultIOSystem.h>

#include <exception>
#include <set>
#include <utility>

#include "import/import.h"

namespace mesh_import {

// Thrown from inside the importer when the watcher asks to stop: the
// importer catches what its readers throw and gives up the scene, as it does
// when memory runs out.
struct ImportCancelled : std::exception {
    const char* what() const noexcept override { return "import cancelled"; }
};

class CountedFiles : public Assimp::DefaultIOSystem {
public:
    explicit CountedFiles(Watcher& watcher) : watcher_(watcher) {}
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;
    // Whether a read was refused because the watcher asked to stop.
    bool cancelled() const { return cancelled_; }

private:
    Watcher& watcher_;
    bool cancelled_ = false;
    std::set<std::pair<unsigned long, unsigned long>> counted_;  // device and inode of each file counted
};

}  // namespace mesh_import
