// The importer's file access, raising the memory limit for every input file
// it opens (the mesh and whatever it refers to: a glTF's buffers, an OBJ's
// materials), so that the limit grows with the input as a whole.
#pragma once
#include <assimp/DefaultIOSystem.h>

#include <set>
#include <utility>

namespace mesh_import {

class CountedFiles : public Assimp::DefaultIOSystem {
public:
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

private:
    std::set<std::pair<unsigned long, unsigned long>> counted_;  // device and inode of each file counted
};

}  // namespace mesh_import
