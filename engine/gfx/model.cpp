/*
 * Loads binary glTF files into trees of nodes and puts them into a scene. load_model_file checks
 * and copies the file's data through a Reader, mirroring x on the way, and ModelLibrary keeps the
 * results by name. From there a model goes one of two ways: instantiate_model makes objects that
 * follow its node tree, while StaticBatch bakes placed meshes into a few merged ones, which build
 * then hands to the scene. Both share or copy from the loaded model and leave it unchanged.
 */
#include "engine/gfx/model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/scene.h"

namespace eng {
namespace {

constexpr int kModeTriangles = 4;

// Copies parts of a parsed file into the engine's own types. It holds the parsed model by
// reference, so that must outlive it; what it returns owns its data. A fault ends the load through
// fail, which puts the file's name before the message.
struct Reader {
  const tinygltf::Model& gltf;
  std::string file;

  [[noreturn]] void fail(const std::string& fault) const { throw ModelError(file + ": " + fault); }

  // The bytes of accessor a, checked to lie inside its buffer, with their stride.
  const unsigned char* data(int a, int want_type, std::size_t& count, std::size_t& stride,
                            int& component) const {
    if (a < 0 || a >= static_cast<int>(gltf.accessors.size()))
      fail("accessor " + std::to_string(a) + " does not exist");
    const tinygltf::Accessor& acc = gltf.accessors[static_cast<std::size_t>(a)];
    // The callers step through elements of a fixed shape, so an accessor of another type must stop
    // here, before its size is worked out from that type.
    if (acc.type != want_type) fail("accessor " + std::to_string(a) + " has the wrong type");
    if (acc.sparse.isSparse) fail("accessor " + std::to_string(a) + " is sparse, which is not supported");
    if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(gltf.bufferViews.size()))
      fail("accessor " + std::to_string(a) + " has no buffer view");
    const tinygltf::BufferView& view = gltf.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(gltf.buffers.size()))
      fail("buffer view " + std::to_string(acc.bufferView) + " has no buffer");
    const std::vector<unsigned char>& bytes = gltf.buffers[static_cast<std::size_t>(view.buffer)].data;
    component = acc.componentType;
    const std::size_t size =
        static_cast<std::size_t>(
            tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType))) *
        static_cast<std::size_t>(tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type)));
    // A stride of 0 means the elements are packed tightly, so the step is the element's own size:
    // 12 bytes for three floats.
    stride = view.byteStride ? view.byteStride : size;
    count = acc.count;
    const std::size_t start = view.byteOffset + acc.byteOffset;
    // The last element needs its own bytes but not the gap after it: 10 float vectors at stride 32
    // need 9 * 32 + 12 = 300 bytes, not 320.
    const std::size_t need = count == 0 ? 0 : (count - 1) * stride + size;
    // Checked against both the buffer and the view, since an accessor can run out of its view and
    // still lie inside the buffer.
    if (start + need > bytes.size() || acc.byteOffset + need > view.byteLength)
      fail("accessor " + std::to_string(a) + " reads past the end of its buffer");
    return bytes.data() + start;
  }

  // Reads positions and normals alike, so both get the same mirroring. Node transforms and
  // triangle order are mirrored to match in local_transform and part; changing the sign here means
  // changing it there too.
  std::vector<Vec3> vec3s(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_VEC3, count, stride, component);
    if (component != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("accessor " + std::to_string(a) + " is not float");
    std::vector<Vec3> out(count);
    for (std::size_t i = 0; i < count; ++i) {
      float v[3];
      // Copied rather than read through a float pointer, because a byte offset in the buffer need
      // not be aligned for a float.
      std::memcpy(v, p + i * stride, sizeof v);
      out[i] = {-v[0], v[1], v[2]};  // mirrored into our axes
    }
    return out;
  }

  // Accepts the three component types glTF allows for texture coordinates. Integers are scaled so
  // that their largest value becomes 1: a byte of 255 or a short of 65535 gives 1.0.
  std::vector<Vec2> uvs(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_VEC2, count, stride, component);
    std::vector<Vec2> out(count);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* e = p + i * stride;
      if (component == TINYGLTF_COMPONENT_TYPE_FLOAT) {
        float v[2];
        std::memcpy(v, e, sizeof v);
        out[i] = {v[0], v[1]};
      } else if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
        out[i] = {e[0] / 255.f, e[1] / 255.f};
      } else if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        std::uint16_t v[2];
        std::memcpy(v, e, sizeof v);
        out[i] = {v[0] / 65535.f, v[1] / 65535.f};
      } else {
        fail("accessor " + std::to_string(a) + " has texture coordinates of an unknown kind");
      }
    }
    return out;
  }

  // Widens 8, 16 and 32-bit indices to unsigned. Whether they point at existing vertices is
  // checked later in part, where the vertex count is known.
  std::vector<unsigned> indices(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_SCALAR, count, stride, component);
    std::vector<unsigned> out(count);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* e = p + i * stride;
      if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        std::uint32_t v;
        std::memcpy(&v, e, sizeof v);
        out[i] = v;
      } else if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
        std::uint16_t v;
        std::memcpy(&v, e, sizeof v);
        out[i] = v;
      } else if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
        out[i] = e[0];
      } else {
        fail("accessor " + std::to_string(a) + " holds indices of an unknown kind");
      }
    }
    return out;
  }

  // Expands a decoded picture of one to four channels to RGBA. One channel is grey, two are grey
  // and alpha, three are RGB; alpha is 255 where the source has none. A grey and alpha pixel (90,
  // 40) becomes (90, 90, 90, 40).
  std::shared_ptr<const TextureImage> image(int texture) const {
    if (texture < 0 || texture >= static_cast<int>(gltf.textures.size()))
      fail("texture " + std::to_string(texture) + " does not exist");
    const int source = gltf.textures[static_cast<std::size_t>(texture)].source;
    if (source < 0 || source >= static_cast<int>(gltf.images.size()))
      fail("texture " + std::to_string(texture) + " has no image");
    const tinygltf::Image& im = gltf.images[static_cast<std::size_t>(source)];
    // The pixel count must match the dimensions exactly, because the copy below indexes the source
    // by them without further checks.
    if (im.width <= 0 || im.height <= 0 || im.bits != 8 || im.component < 1 || im.component > 4 ||
        im.image.size() != static_cast<std::size_t>(im.width) * im.height * im.component)
      fail("image " + std::to_string(source) + " could not be decoded as 8-bit pixels");
    auto out = std::make_shared<TextureImage>();
    out->width = im.width;
    out->height = im.height;
    out->rgba.resize(static_cast<std::size_t>(im.width) * im.height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(im.width) * im.height; ++i) {
      const unsigned char* s = &im.image[i * im.component];
      unsigned char* d = &out->rgba[i * 4];
      d[0] = s[0];
      d[1] = im.component >= 3 ? s[1] : s[0];
      d[2] = im.component >= 3 ? s[2] : s[0];
      d[3] = im.component == 4 ? s[3] : (im.component == 2 ? s[1] : 255);
    }
    return out;
  }

  // images has one slot for each texture of the file and is filled on first use. Materials naming
  // the same texture thus share one picture, which saves memory and lets them compare equal, since
  // Material compares base_texture by pointer.
  Material material(int m, std::vector<std::shared_ptr<const TextureImage>>& images) const {
    // A negative index is how a primitive says it names no material.
    if (m < 0) return Material{.name = "default"};
    if (m >= static_cast<int>(gltf.materials.size()))
      fail("material " + std::to_string(m) + " does not exist");
    const tinygltf::Material& src = gltf.materials[static_cast<std::size_t>(m)];
    const auto& pbr = src.pbrMetallicRoughness;
    Material out;
    out.name = src.name;
    const auto& c = pbr.baseColorFactor;
    if (c.size() == 4)
      out.color = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                   static_cast<float>(c[3])};
    // Alpha counts only in BLEND mode; in glTF's other modes the surface is never partly
    // see-through, so a leftover alpha in the colour is dropped.
    if (src.alphaMode != "BLEND") out.color.a = 1;
    const auto& e = src.emissiveFactor;
    if (e.size() == 3)
      out.emissive = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 1};
    out.metallic = static_cast<float>(std::clamp(pbr.metallicFactor, 0.0, 1.0));
    out.roughness = static_cast<float>(std::clamp(pbr.roughnessFactor, 0.0, 1.0));
    if (const int t = pbr.baseColorTexture.index; t >= 0) {
      auto& cached = images.at(static_cast<std::size_t>(t));
      if (!cached) cached = image(t);
      out.base_texture = cached;
    }
    return out;
  }

  // Builds one mesh and its material from a primitive. Normals and uvs are optional, but when
  // present there must be one for each vertex, because they are looked up by the same index as the
  // positions.
  ModelPart part(const tinygltf::Primitive& prim,
                 std::vector<std::shared_ptr<const TextureImage>>& images) const {
    // tinygltf leaves the mode at -1 when it is unset, and glTF's default is triangles.
    if (prim.mode != -1 && prim.mode != kModeTriangles) fail("a primitive is not made of triangles");
    const auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) fail("a primitive has no positions");
    auto mesh = std::make_shared<MeshData>();
    mesh->vertices = vec3s(pos->second);
    if (auto n = prim.attributes.find("NORMAL"); n != prim.attributes.end()) {
      mesh->normals = vec3s(n->second);
      if (mesh->normals.size() != mesh->vertices.size())
        fail("a primitive has a different number of normals and positions");
    }
    if (auto t = prim.attributes.find("TEXCOORD_0"); t != prim.attributes.end()) {
      mesh->uvs = uvs(t->second);
      if (mesh->uvs.size() != mesh->vertices.size())
        fail("a primitive has a different number of uvs and positions");
    }
    if (prim.indices >= 0) {
      mesh->indices = indices(prim.indices);
    } else {
      // Without indices the vertices are taken in order, three to a triangle, so later code can
      // count on an index list.
      mesh->indices.resize(mesh->vertices.size());
      for (std::size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<unsigned>(i);
    }
    if (mesh->indices.size() % 3) fail("a primitive's index count is not a multiple of 3");
    for (unsigned i : mesh->indices)
      if (i >= mesh->vertices.size())
        fail("a primitive's index " + std::to_string(i) + " is past its vertices");
    // The mirror turns every triangle over; swapping two corners turns it back.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3)
      std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
    return ModelPart{mesh, material(prim.material, images)};
  }
};

// Fills a node's translation, rotation and scale in mirrored axes. A full matrix wins over the
// separate fields, and a field the file omits leaves the value already in out.
void local_transform(const tinygltf::Node& n, ModelNode& out) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i)
      glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
    const Mat4 mirror = glm::scale(Mat4(1), Vec3(-1, 1, 1));
    // The mirror is its own inverse, so this form takes a mirrored vertex to the mirror of where
    // the original matrix put it. A translation of x = 2 comes out as -2.
    m = mirror * m * mirror;
    Vec3 skew;
    Vec4 perspective;
    // Skew and perspective are dropped, as a node stores only translation, rotation and scale.
    glm::decompose(m, out.scale, out.rotation, out.translation, skew, perspective);
    return;
  }
  if (n.translation.size() == 3)
    out.translation = {-static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                       static_cast<float>(n.translation[2])};
  if (n.rotation.size() == 4)  // glTF's order is x, y, z, w; mirroring x flips the turn about y and z
    out.rotation =
        glm::normalize(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                            -static_cast<float>(n.rotation[1]), -static_cast<float>(n.rotation[2])));
  // Scale needs no sign change: stretching along x is the same on either side of the mirror.
  if (n.scale.size() == 3)
    out.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                 static_cast<float>(n.scale[2])};
}

// Applied to a point from right to left: scale, then rotation, then translation.
Mat4 trs(const ModelNode& n) {
  return glm::translate(Mat4(1), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(Mat4(1), n.scale);
}

}  // namespace

// Returns the first match in node order, which for a loaded model is the one nearest the roots, or
// -1 when no node has the name.
int Model::find_node(std::string_view node_name) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == node_name) return static_cast<int>(i);
  return -1;
}

// Takes a node's space to the model's by walking up the parents and putting each one's transform
// in front. The walk ends at a root's parent of -1, so an index out of range gives the identity.
Mat4 Model::node_matrix(int node) const {
  Mat4 m(1);
  for (int i = node; i >= 0 && i < static_cast<int>(nodes.size());
       i = nodes[static_cast<std::size_t>(i)].parent)
    m = trs(nodes[static_cast<std::size_t>(i)]) * m;
  return m;
}

std::shared_ptr<const Model> load_model_file(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::error_code ec;
  // With an error code passed in, a path that cannot be examined counts as not found and gives a
  // ModelError instead of a filesystem exception.
  if (!std::filesystem::is_regular_file(file, ec)) throw ModelError(name + ": model file not found");
  tinygltf::TinyGLTF loader;
  tinygltf::Model gltf;
  std::string err, warn;
  if (!loader.LoadBinaryFromFile(&gltf, &err, &warn, name)) {
    std::string fault = err.empty() ? "not a glTF binary file" : err;
    if (!warn.empty()) fault += " (" + warn + ")";
    while (!fault.empty() && (fault.back() == '\n' || fault.back() == ' ')) fault.pop_back();
    throw ModelError(name + ": " + fault);
  }
  Reader r{gltf, name};
  auto model = std::make_shared<Model>();
  model->name = file.stem().string();
  std::vector<std::shared_ptr<const TextureImage>> images(gltf.textures.size());

  // Nodes are laid out parents first, from the default scene's roots down.
  const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
  if (gltf.scenes.empty() || scene >= static_cast<int>(gltf.scenes.size())) r.fail("the file has no scene");
  std::vector<int> visited(gltf.nodes.size(), 0);
  struct Pending {
    int source, parent;
  };
  std::vector<Pending> todo;
  for (int n : gltf.scenes[static_cast<std::size_t>(scene)].nodes) todo.push_back({n, -1});
  // The list grows while it is walked, so it is indexed by k and the entry is copied out:
  // push_back may move the storage. Each pass adds one node, so roots A and B with a child C under
  // A become nodes 0, 1 and 2.
  for (std::size_t k = 0; k < todo.size(); ++k) {
    const auto [source, parent] = todo[k];
    if (source < 0 || source >= static_cast<int>(gltf.nodes.size()))
      r.fail("node " + std::to_string(source) + " does not exist");
    // Besides refusing shared nodes, this is what ends the walk when a file's nodes form a loop.
    if (visited[static_cast<std::size_t>(source)]++)
      r.fail("node " + std::to_string(source) + " has two parents or is its own ancestor");
    const tinygltf::Node& src = gltf.nodes[static_cast<std::size_t>(source)];
    ModelNode node;
    node.name = src.name;
    node.parent = parent;
    local_transform(src, node);
    if (src.mesh >= 0) {
      if (src.mesh >= static_cast<int>(gltf.meshes.size()))
        r.fail("mesh " + std::to_string(src.mesh) + " does not exist");
      for (const auto& prim : gltf.meshes[static_cast<std::size_t>(src.mesh)].primitives)
        node.parts.push_back(r.part(prim, images));
    }
    const int index = static_cast<int>(model->nodes.size());
    // The parent was stored in an earlier pass, so its index is valid here and its child list can
    // be extended at once.
    if (parent < 0)
      model->roots.push_back(index);
    else
      model->nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    model->nodes.push_back(std::move(node));
    for (int c : src.children) todo.push_back({c, index});
  }
  // Breadth-first order keeps parents before children, as the header promises.
  bool any = false;
  Vec3 lo(0), hi(0);
  // The bounds cover the vertices in model space, with the node transforms applied. The first
  // vertex sets both corners; starting from zero would stretch the box to the origin for a model
  // that lies away from it.
  for (std::size_t i = 0; i < model->nodes.size(); ++i) {
    const Mat4 m = model->node_matrix(static_cast<int>(i));
    for (const ModelPart& p : model->nodes[i].parts)
      for (Vec3 v : p.mesh->vertices) {
        const Vec3 w(m * Vec4(v, 1));
        lo = any ? glm::min(lo, w) : w;
        hi = any ? glm::max(hi, w) : w;
        any = true;
      }
  }
  if (!any) r.fail("the file has no triangles");
  model->bounds_min = lo;
  model->bounds_max = hi;
  return model;
}

ModelLibrary::ModelLibrary(std::filesystem::path root) : root_(std::move(root)) {}

// Gives the shared copy when the name is loaded, else reads name + ".glb" under the root.
// files_read_ counts attempts: a file that fails throws after the count and is not stored, so the
// next call tries again.
std::shared_ptr<const Model> ModelLibrary::load_model(const std::string& name) {
  if (auto it = models_.find(name); it != models_.end()) return it->second;
  ++files_read_;
  auto model = load_model_file(root_ / (name + ".glb"));
  models_.emplace(name, model);
  return model;
}

// Drops the library's share only; a model still held elsewhere lives on, and the next load_model
// reads the file again.
void ModelLibrary::unload_model(const std::string& name) { models_.erase(name); }

bool ModelLibrary::is_loaded(const std::string& name) const { return models_.count(name) != 0; }

namespace {

// The mesh is shared with the model, but edit works on a copy of the material, so repainting one
// instance leaves the others as they were.
void add_renderer(Object& o, const ModelPart& part, const MaterialEdit& edit) {
  auto& r = o.add<MeshRenderer>();
  r.shape = MeshShape::Triangles;
  r.mesh = part.mesh;
  Material m = part.material;
  if (edit) edit(m);
  r.materials = {std::move(m)};
}

// Makes an object for the node, then its children's below it. The first part's renderer sits on
// the node's own object and each further part gets a child object: a node "Body" whose second part
// has the material "glass" gains "Body/glass".
Object& build_node(Scene& scene, Object* parent, const Model& model, int index, const MaterialEdit& edit) {
  const ModelNode& n = model.nodes[static_cast<std::size_t>(index)];
  Object& o = scene.create(n.name.empty() ? model.name : n.name, parent);
  o.transform().set_local_position(n.translation);
  o.transform().set_local_rotation(n.rotation);
  o.transform().set_local_scale(n.scale);
  for (std::size_t i = 0; i < n.parts.size(); ++i) {
    if (i == 0) {
      add_renderer(o, n.parts[i], edit);
      continue;
    }
    Object& extra = scene.create(o.name() + "/" + n.parts[i].material.name, &o);
    add_renderer(extra, n.parts[i], edit);
  }
  for (int c : n.children) build_node(scene, &o, model, c, edit);
  return o;
}

}  // namespace

// A single root is returned as it is, with its own name and transform. Otherwise a holder named
// after the model gathers the roots, so the caller has one object to move or remove.
Object& instantiate_model(Scene& scene, Object* parent, const Model& model, const MaterialEdit& edit) {
  if (model.roots.size() == 1) return build_node(scene, parent, model, model.roots.front(), edit);
  Object& holder = scene.create(model.name, parent);
  for (int r : model.roots) build_node(scene, &holder, model, r, edit);
  return holder;
}

// Gives the key of the ground square holding the placement's origin; a cell size of 0 or less puts
// everything in one cell. With 50 m cells, x = 120 and z = -30 give 2 and -1, so the key is
// 2000005. Two cells share a key only when their z indices differ by a multiple of 1'000'003.
long long StaticBatch::cell_of(const Mat4& placement) const {
  if (cell_size_ <= 0) return 0;
  // Rounding down rather than toward zero keeps the squares on either side of the origin apart: -5
  // m falls in cell -1, not 0.
  const auto x = static_cast<long long>(std::floor(placement[3].x / cell_size_));
  const auto z = static_cast<long long>(std::floor(placement[3].z / cell_size_));
  return x * 1'000'003LL + z;
}

// Appends a placed copy of the mesh to the group with the same cell and look. The placement's
// origin picks the cell, so a mesh that crosses a border stays whole.
void StaticBatch::add(const MeshData& mesh, const Material& material, const Mat4& placement) {
  const long long cell = cell_of(placement);
  Material white = material;
  // The colour moves into the vertices, so a red and a blue part that otherwise match land in one
  // group. Alpha stays in the material, because vertex colours have no room for it.
  white.color = {1, 1, 1, material.color.a};
  auto it = std::find_if(groups_.begin(), groups_.end(),
                         [&](const Group& g) { return g.cell == cell && g.material == white; });
  if (it == groups_.end()) {
    groups_.push_back({white, cell, std::make_shared<MeshData>()});
    it = groups_.end() - 1;
  }
  const Vec3 tint(material.color.r, material.color.g, material.color.b);
  const bool has_colors = mesh.colors.size() == mesh.vertices.size();
  MeshData& out = *it->mesh;
  // The mesh's indices count from its own first vertex; when the group already holds 24 vertices,
  // its index 0 becomes 24.
  const auto base = static_cast<unsigned>(out.vertices.size());
  // The inverse transpose keeps normals at right angles to the surface under uneven scaling. It
  // needs a placement that can be inverted.
  const glm::mat3 normal_mat = glm::transpose(glm::inverse(glm::mat3(placement)));
  const bool has_normals = mesh.normals.size() == mesh.vertices.size();
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    out.vertices.push_back(Vec3(placement * Vec4(mesh.vertices[i], 1)));
    out.normals.push_back(has_normals ? glm::normalize(normal_mat * mesh.normals[i]) : Vec3(0, 1, 0));
    out.uvs.push_back(mesh.uvs.size() == mesh.vertices.size() ? mesh.uvs[i] : Vec2(0));
    out.colors.push_back(has_colors ? tint * mesh.colors[i] : tint);
  }
  // A mirroring placement turns triangles over; keep them facing out.
  const bool mirrored = glm::determinant(glm::mat3(placement)) < 0;
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    out.indices.push_back(base + mesh.indices[i]);
    out.indices.push_back(base + mesh.indices[mirrored ? i + 2 : i + 1]);
    out.indices.push_back(base + mesh.indices[mirrored ? i + 1 : i + 2]);
  }
}

// Bakes each node's transform under the placement. The edit runs before the colour is moved into
// the vertices, so a repainted part still joins the group of its look.
void StaticBatch::add(const Model& model, const Mat4& placement, const MaterialEdit& edit) {
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const Mat4 m = placement * model.node_matrix(static_cast<int>(i));
    for (const ModelPart& p : model.nodes[i].parts) {
      Material mat = p.material;
      if (edit) edit(mat);
      add(*p.mesh, mat, m);
    }
  }
}

// Counts what is waiting to be built; it is 0 again after build.
std::size_t StaticBatch::triangle_count() const {
  std::size_t n = 0;
  for (const Group& g : groups_) n += g.mesh->indices.size() / 3;
  return n;
}

// Makes one child object a group under a new root, which has no children when nothing was added.
// Vertices already carry their placements, so no transform is set and placements are relative to
// the root.
Object& StaticBatch::build(Scene& scene, Object* parent, const std::string& name) {
  Object& root = scene.create(name, parent);
  for (Group& g : groups_) {
    Object& o = scene.create(name + "/" + g.material.name, &root);
    auto& r = o.add<MeshRenderer>();
    r.shape = MeshShape::Triangles;
    // The mesh and material are handed over, not copied, which empties the group; clearing the
    // list afterwards lets the batch be filled afresh.
    r.mesh = std::move(g.mesh);
    r.materials = {std::move(g.material)};
    r.cast_shadows = true;
  }
  groups_.clear();
  return root;
}

}  // namespace eng
