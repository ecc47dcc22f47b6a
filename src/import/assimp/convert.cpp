/*
 * Flattens the scene's node tree into one list of points and polygons. A depth-first walk hands
 * each placed mesh on with its accumulated transform; its vertices are transformed in double
 * precision, turned into the target frame as floats and looked up in a position map shared by all
 * meshes. The resulting corner indices are then cleaned, put in order and stored whole or as
 * triangles, with counters kept along the way. Unused points can be removed only after the walk,
 * since a later face may still use them. That step leaves the map's indices stale and the result
 * is moved out, so a Merger serves for one run.
 */
#include "import/assimp/convert.h"

#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "import/polygon.h"

namespace mesh_import {

namespace {

// A position by its bit patterns, so that equality and hash agree: float == would call 0.0 and
// -0.0 equal although their bits hash differently, and a NaN would not match even itself.
struct Key {
    uint32_t bits[3];
    bool operator==(const Key& o) const {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
        // Multiplying carries differences only towards the high bits; the shift folds them back
        // into the low ones.
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

Key key_of(const std::array<float, 3>& p) {
    Key k;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(&k.bits[i], &p[i], 4);
    }
    return k;
}

// Accumulated node transform in double precision.
struct Transform {
    double m[3][4];
    static Transform from(const aiMatrix4x4& a) {
        Transform t;
        // Takes the upper three rows, each four consecutive values with the translation last. The
        // fourth row is left out, so the transform is treated as affine.
        const ai_real* r[3] = {&a.a1, &a.b1, &a.c1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) t.m[i][j] = r[i][j];
        return t;
    }
    // Covers the 3x3 part only, as translation cannot mirror. add_mesh needs just the sign.
    double determinant() const {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    }
};

class Merger {
public:
    Merger(const aiScene& scene, const Settings& settings, const std::function<void(double)>& progress)
        : scene_(scene), settings_(settings), progress_(progress) {
        // Sized up front so that entry i describes scene mesh i, also when no node places it and
        // its instances stay as they began.
        out_.meshes.resize(scene.mNumMeshes);
        for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
            const aiMesh* mesh = scene.mMeshes[i];
            out_.meshes[i].name = mesh->mName.C_Str();
            out_.meshes[i].vertices = mesh->mNumVertices;
            out_.meshes[i].faces = mesh->mNumFaces;
        }
        count_faces(scene.mRootNode, total_faces_);
    }

    Converted run() {
        if (scene_.mRootNode) walk(scene_.mRootNode, aiMatrix4x4());
        drop_unused_points();
        return std::move(out_);
    }

private:
    // Counts a mesh once per placement and skips the same bad indices as walk, so the total
    // matches what input_faces reaches: 100 faces placed by two nodes count as 200.
    void count_faces(const aiNode* node, std::size_t& total) {
        if (!node) return;
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            if (node->mMeshes[i] < scene_.mNumMeshes) total += scene_.mMeshes[node->mMeshes[i]]->mNumFaces;
        for (unsigned i = 0; i < node->mNumChildren; ++i) count_faces(node->mChildren[i], total);
    }

    void walk(const aiNode* node, const aiMatrix4x4& parent) {
        aiMatrix4x4 world = parent * node->mTransformation;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            unsigned index = node->mMeshes[i];
            if (index >= scene_.mNumMeshes) continue;
            ++out_.meshes[index].instances;
            add_mesh(*scene_.mMeshes[index], Transform::from(world));
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i) walk(node->mChildren[i], world);
    }

    // The point index of a mesh vertex, joining equal positions.
    uint32_t point(const aiMesh& mesh, unsigned vertex, const Transform& t, std::vector<int64_t>& cache) {
        // The cache belongs to one mesh under one transform; -1 means not looked up yet, and 64
        // bits leave room for that beside any uint32_t index.
        if (cache[vertex] >= 0) return static_cast<uint32_t>(cache[vertex]);
        const aiVector3D& v = mesh.mVertices[vertex];
        double in[3] = {v.x, v.y, v.z};
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = (t.m[i][0] * in[0] + t.m[i][1] * in[1] + t.m[i][2] * in[2] + t.m[i][3]) * settings_.scale;
        std::array<float, 3> f = to_lightwave(p, settings_.up);
        // The candidate index is the current point count, so it is right only if the point is
        // appended exactly when the key was new. Joining happens after rounding to float:
        // positions that differ only in double precision become one point.
        auto [it, added] = index_.try_emplace(key_of(f), static_cast<uint32_t>(out_.mesh.points.size()));
        if (added) out_.mesh.points.push_back(f);
        cache[vertex] = it->second;
        return it->second;
    }

    P3 position(uint32_t index) const {
        const auto& p = out_.mesh.points[index];
        return {p[0], p[1], p[2]};
    }

    void add_mesh(const aiMesh& mesh, const Transform& t) {
        // A mirroring transform turns the faces inside out; undo that.
        bool mirrored = t.determinant() < 0.0;
        std::vector<int64_t> cache(mesh.mNumVertices, -1);
        std::vector<uint32_t> corners;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            corners.clear();
            bool bad = false;
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                if (face.mIndices[k] >= mesh.mNumVertices) {
                    bad = true;
                    break;
                }
                corners.push_back(point(mesh, face.mIndices[k], t, cache));
            }
            ++out_.input_faces;
            // Reports at multiples of 65536 faces, so a smaller scene gets no call and the last
            // call may come before 1.
            if (progress_ && total_faces_ > 0 && out_.input_faces % 65536 == 0)
                progress_(static_cast<double>(out_.input_faces) / static_cast<double>(total_faces_));
            // Corners ahead of the bad index may have added points already; drop_unused_points
            // removes those that no record uses.
            if (bad) {
                ++out_.dropped;
                continue;
            }
            // Judged by the input's corner count: a triangle whose corners join into two points is
            // dropped, not kept as a line.
            add_face(corners, face.mNumIndices >= 3, mirrored);
        }
    }

    // corners in the input's order (outer side counter-clockwise).
    void add_face(const std::vector<uint32_t>& corners, bool is_polygon, bool mirrored) {
        if (!is_polygon) {  // a point or a line: kept as it is
            out_.mesh.add_polygon(corners.data(), corners.size());
            return;
        }
        // Corners that repeat their neighbour add nothing.
        std::vector<uint32_t>& c = face_;
        // For example 5 5 7 9 5 becomes 5 7 9 5 and then, as the ends meet too, 5 7 9; 4 4 6
        // leaves two corners and is dropped. Reusing the member saves an allocation per face.
        c.clear();
        for (uint32_t i : corners)
            if (c.empty() || c.back() != i) c.push_back(i);
        while (c.size() > 1 && c.front() == c.back()) c.pop_back();
        if (c.size() < 3) {
            ++out_.dropped;
            return;
        }
        // The file's order: the z flip mirrors the object, so the corner order
        // is reversed to keep the outer side the front; a mirroring node
        // transform has already reversed it once.
        if (!mirrored) std::reverse(c.begin() + 1, c.end());

        // The reversal left the first corner in place: 0 1 2 3 became 0 3 2 1.
        if (c.size() == 3) {  // a triangle is drawn as it is
            emit(c.data(), 3);
            return;
        }
        // Must be filled after the reversal: fan_start and triangulate answer with places in pts,
        // which are used as places in c.
        std::vector<P3>& pts = corner_positions_;
        pts.clear();
        for (uint32_t i : c) pts.push_back(position(i));
        Shape shape = classify(pts);
        if (shape != Shape::split && c.size() <= lwob::max_corners) {
            if (shape == Shape::convex)
                std::rotate(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(fan_start(pts)), c.end());
            emit(c.data(), c.size());
            return;
        }
        ++out_.triangulated;
        if (shape != Shape::split) {
            // Convex (or flat) but too many corners for one record: its fan.
            std::size_t s = fan_start(pts), n = c.size();
            // With n = 5 and s = 3 the triangles are 3 4 0, 3 0 1 and 3 1 2: n - 2 of them, in the
            // polygon's own direction.
            for (std::size_t k = 1; k + 1 < n; ++k) {
                uint32_t tri[3] = {c[s], c[(s + k) % n], c[(s + k + 1) % n]};
                emit(tri, 3);
            }
            return;
        }
        for (const auto& t : triangulate(pts)) {
            uint32_t tri[3] = {c[t[0]], c[t[1]], c[t[2]]};
            emit(tri, 3);
        }
    }

    // Counts records written, so a triangulated face adds one per triangle; points and lines
    // bypass it.
    void emit(const uint32_t* corners, std::size_t count) {
        out_.mesh.add_polygon(corners, count);
        ++out_.polygons;
    }

    // A face dropped as degenerate has given its corners points already:
    // those that no record uses go, the others move up in their order.
    void drop_unused_points() {
        std::vector<bool> used(out_.mesh.points.size(), false);
        for (uint32_t i : out_.mesh.poly_indices) used[i] = true;
        std::vector<uint32_t> index(used.size());
        uint32_t kept = 0;
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (!used[i]) continue;
            // kept never exceeds i, so moving in place overwrites no point still to be read. With
            // the second of four points unused, old indices 0, 2 and 3 become 0, 1 and 2.
            out_.mesh.points[kept] = out_.mesh.points[i];
            index[i] = kept++;
        }
        out_.unused_points = out_.mesh.points.size() - kept;
        // With nothing unused each point kept its index, so the records already hold.
        if (out_.unused_points == 0) return;
        out_.mesh.points.resize(kept);
        for (uint32_t& i : out_.mesh.poly_indices) i = index[i];
    }

    // These three are references: the caller's objects must outlive the Merger.
    const aiScene& scene_;
    const Settings& settings_;
    const std::function<void(double)>& progress_;
    std::size_t total_faces_ = 0;
    Converted out_;
    std::unordered_map<Key, uint32_t, KeyHash> index_;
    std::vector<uint32_t> face_;            // the face being added, in the file's order
    std::vector<P3> corner_positions_;      // and its corners' positions
};

}  // namespace

Converted convert(const aiScene& scene, const Settings& settings, const std::function<void(double)>& progress) {
    return Merger(scene, settings, progress).run();
}

}  // namespace mesh_import
