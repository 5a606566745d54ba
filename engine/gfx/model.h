#pragma once
// Models: glTF 2.0 binary files (.glb) read into meshes, materials and a tree of named
// nodes, in the engine's axes. The scene holds them as objects with MeshRenderers
// (instantiate_model) or merged into a few static meshes (StaticBatch); the renderer draws
// those like any other mesh. Headless runs need none: colliders come from data.
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game.h"
#include "engine/gfx/mesh_renderer.h"

namespace eng {

class Object;
class Scene;

// A model file is missing or malformed. what() is "FILE: fault" (with the loader's
// warnings after the fault when it gave any).
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ModelPart {
  std::shared_ptr<const MeshData> mesh;  // normals and uvs one a vertex when the file has them
  Material material;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  std::vector<int> children;
  Vec3 translation{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  std::vector<ModelPart> parts;  // one a primitive of the node's mesh
};

struct Model {
  std::string name;              // the file's stem ("vehicle_03")
  std::vector<ModelNode> nodes;  // parents before their children
  std::vector<int> roots;        // the default scene's top nodes
  Vec3 bounds_min{0, 0, 0};      // of every part's vertices in model space
  Vec3 bounds_max{0, 0, 0};

  // Index of the first node of that name, -1 when there is none.
  int find_node(std::string_view node_name) const;
  // The node's transform in model space (its parents' applied).
  Mat4 node_matrix(int node) const;
  // Every node's node_matrix, computed top-down once (parents come before children).
  std::vector<Mat4> world_matrices() const;
};

// Reads a .glb file. glTF's axes are right-handed (x to the left of a model facing +z);
// ours are left-handed, so x is mirrored and every triangle's winding turned. Throws
// ModelError naming the file and the fault.
std::shared_ptr<const Model> load_model_file(const std::filesystem::path& file);
// The same from the file's bytes; file names the model (its stem) and the messages.
std::shared_ptr<const Model> parse_model(std::string_view bytes, const std::filesystem::path& file);

// The game's models by name, read from root/NAME.glb once and shared after that.
class ModelLibrary : public Service {
 public:
  explicit ModelLibrary(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  // The model NAME, loaded on first use. Throws ModelError.
  std::shared_ptr<const Model> load_model(const std::string& name);
  // Drops the cached model (objects already built from it keep their meshes).
  void unload_model(const std::string& name);
  bool is_loaded(const std::string& name) const;
  int loaded_count() const { return static_cast<int>(models_.size()); }
  // Every file read so far, in the order read (a cached model is read once).
  int files_read() const { return files_read_; }

 private:
  std::filesystem::path root_;
  std::unordered_map<std::string, std::shared_ptr<const Model>> models_;
  int files_read_ = 0;
};

// Changes a part's material as it is placed (paint colours from data, a state's tint).
using MaterialEdit = std::function<void(Material&)>;

// Builds the model's node tree under parent: one object a node (named as the node, local
// transform as the node's), a MeshRenderer for its first part and a child object named
// "NODE/MATERIAL" for each further part. Returns the object of the model's single root,
// or a new object named after the model holding several roots.
Object& instantiate_model(Scene& scene, Object* parent, const Model& model, const MaterialEdit& edit = {});

// Static decoration merged into one mesh a material, so a street of buildings is a handful
// of draws. Parts whose edited materials are equal but for their colour share a mesh (the
// colour goes to its vertices, the mesh's material is white); with a cell size, only when
// their placements also stand in the same square cell of the ground (x, z), so the
// renderer can leave out the cells behind the camera.
class StaticBatch {
 public:
  explicit StaticBatch(float cell_size = 0) : cell_size_(cell_size) {}
  void add(const Model& model, const Mat4& placement, const MaterialEdit& edit = {});
  // Adds one mesh in the batch's space.
  void add(const MeshData& mesh, const Material& material, const Mat4& placement);
  // An object under parent with one child a material; the batch is empty after.
  Object& build(Scene& scene, Object* parent, const std::string& name);
  int mesh_count() const { return static_cast<int>(groups_.size()); }
  std::size_t triangle_count() const;

 private:
  struct Group {
    Material material;
    long long cell;
    std::shared_ptr<MeshData> mesh;
  };
  long long cell_of(const Mat4& placement) const;
  float cell_size_;
  std::vector<Group> groups_;
};

}  // namespace eng
