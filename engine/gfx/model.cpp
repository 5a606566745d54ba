/*
 * Reads a binary glTF file into a Model, checks it along the way, and turns models into scene
 * objects or merged batches. load_model_file hands the bytes to parse_model, which has parse_glb
 * run the glTF library and decode the pictures; build_model then walks the node tree and reads the
 * geometry through a Reader. Positions, normals and node transforms are mirrored in x on the way
 * in, so later steps need no conversion. A fault in the content is thrown as a ModelError that
 * starts with the file's name. instantiate_model keeps nodes as objects, while StaticBatch bakes
 * placements into shared meshes.
 */
#include "engine/gfx/model.h"

#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <limits>

#include "engine/core/scene.h"
#include "engine/platform/files/file_io.h"

namespace eng {
namespace {

// The glTF mode for a plain list of triangles. part() takes this or -1 (mode left unset) and
// refuses strips, fans, lines and points, since later steps read the indices three at a time.
constexpr int kModeTriangles = 4;

// What a model of this game can hold, far above the largest shipped one (a vehicle of a
// few thousand vertices, 40 nodes, no image), so that a hostile or broken file is turned
// away before it takes the memory or the time of the start.
constexpr std::size_t kMaxModelFile = 64 * kMiB;
// Checked in parse_glb after the library has parsed the file, but before the pictures in buffer
// views are decoded and before build_model sizes its lists by the node count.
constexpr std::size_t kMaxNodes = 10'000;
// Roots count as level 1 in build_model, so a chain of 256 nodes loads and one of 257 is refused.
// This bounds the recursion in build_node.
constexpr std::size_t kMaxNodeDepth = 256;       // node tree levels (the scene is built recursively)
// Counts elements read, not distinct vertices: positions, normals and uvs add to the same total,
// so a primitive of 1,000 vertices with all three takes 3,000 of it.
constexpr std::size_t kMaxVertices = 4'000'000;  // over every primitive of the file
constexpr std::size_t kMaxIndices = 12'000'000;  // likewise
// 16,777,216 pixels. An 8192 x 2048 picture has exactly that many and passes; 8192 x 4096 keeps
// within kMaxImageSide but is refused for its area.
constexpr std::size_t kMaxImagePixels = 4096 * 4096;
constexpr std::size_t kMaxImageSide = 8192;
// 67,108,864 pixels, room for four pictures of the largest size; at the four bytes a pixel that
// decode_image stores, that is 256 MiB.
constexpr std::size_t kMaxFilePixels = 4 * kMaxImagePixels;  // over every image of the file
constexpr std::size_t kMaxJsonDepth = 64;                    // glTF itself needs about 8

// a + b and a * b without wrapping: false when the result would not fit.
bool add_to(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool mul_to(std::size_t a, std::size_t b, std::size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Whether [offset, offset + length) lies inside size bytes.
bool inside(std::size_t offset, std::size_t length, std::size_t size) {
  // The first test must come first: it keeps size - offset from wrapping below zero. Subtracting
  // instead of adding also means a huge length cannot overflow. With size 12 and offset 8, a
  // length of 4 fits and 5 does not.
  return offset <= size && length <= size - offset;
}

// Turns the parsed file's accessors, textures and materials into engine types. It holds a
// reference to the glTF model, which must outlive it. One Reader serves a whole file so that its
// counters add up over all primitives; they are mutable because the reading methods are const.
struct Reader {
  const tinygltf::Model& gltf;
  std::string file;
  // Elements read so far over the whole file, against the caps: one accessor may be named
  // by any number of primitives.
  mutable std::size_t vertices_read = 0;
  mutable std::size_t indices_read = 0;

  // Adds count to a running total and throws once the total passes the cap. Callers do this before
  // they allocate room for the elements, so an oversized count costs no memory.
  void count_elements(std::size_t count, std::size_t& total, std::size_t cap, const char* what) const {
    if (!add_to(total, count, total) || total > cap)
      fail(std::string("the file holds more than ") + std::to_string(cap) + " " + what);
  }

  [[noreturn]] void fail(const std::string& fault) const { throw ModelError(file + ": " + fault); }

  // The bytes of accessor a, checked to lie inside its buffer, with their stride.
  const unsigned char* data(int a, int want_type, std::size_t& count, std::size_t& stride,
                            int& component) const {
    // Each index taken from the file is range-checked before it is used: first the accessor, then
    // its buffer view, then that view's buffer.
    if (a < 0 || a >= static_cast<int>(gltf.accessors.size()))
      fail("accessor " + std::to_string(a) + " does not exist");
    const tinygltf::Accessor& acc = gltf.accessors[static_cast<std::size_t>(a)];
    if (acc.type != want_type) fail("accessor " + std::to_string(a) + " has the wrong type");
    if (acc.sparse.isSparse) fail("accessor " + std::to_string(a) + " is sparse, which is not supported");
    if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(gltf.bufferViews.size()))
      fail("accessor " + std::to_string(a) + " has no buffer view");
    const tinygltf::BufferView& view = gltf.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(gltf.buffers.size()))
      fail("buffer view " + std::to_string(acc.bufferView) + " has no buffer");
    const std::vector<unsigned char>& bytes = gltf.buffers[static_cast<std::size_t>(view.buffer)].data;
    component = acc.componentType;
    const int component_bytes =
        tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type));
    if (component_bytes <= 0 || components <= 0)
      fail("accessor " + std::to_string(a) + " has an unknown component type");
    const std::size_t size = static_cast<std::size_t>(component_bytes) * static_cast<std::size_t>(components);
    // A stride of 0 in the file means tightly packed elements, so the element's own size is the
    // step.
    stride = view.byteStride ? view.byteStride : size;
    if (stride < size) fail("accessor " + std::to_string(a) + " has elements wider than their stride");
    count = acc.count;
    // The last element needs only its own size, not a full stride. Three float vec3s at a stride
    // of 16 need 2 * 16 + 12 = 44 bytes, so a buffer that ends right after the last element is
    // accepted. With no elements need stays 0.
    std::size_t need = 0;
    if (count > 0 && (!mul_to(count - 1, stride, need) || !add_to(need, size, need)))
      fail("accessor " + std::to_string(a) + " counts more elements than any buffer holds");
    if (!inside(view.byteOffset, view.byteLength, bytes.size()))
      fail("buffer view " + std::to_string(acc.bufferView) + " lies past the end of its buffer");
    if (!inside(acc.byteOffset, need, view.byteLength))
      fail("accessor " + std::to_string(a) + " reads past the end of its buffer");
    // The sum cannot wrap: the two checks above place the view inside the buffer and the elements
    // inside the view. The pointer carries no promise of alignment, which is why the readers copy
    // multi-byte values out with memcpy.
    const std::size_t start = view.byteOffset + acc.byteOffset;
    return bytes.data() + start;
  }

  // Serves both positions and normals, since negating x is the right mirror for either. Only float
  // components are accepted.
  std::vector<Vec3> vec3s(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_VEC3, count, stride, component);
    if (component != TINYGLTF_COMPONENT_TYPE_FLOAT) fail("accessor " + std::to_string(a) + " is not float");
    count_elements(count, vertices_read, kMaxVertices, "vertices");
    std::vector<Vec3> out(count);
    for (std::size_t i = 0; i < count; ++i) {
      float v[3];
      std::memcpy(v, p + i * stride, sizeof v);
      out[i] = {-v[0], v[1], v[2]};  // mirrored into our axes
    }
    return out;
  }

  // Integer coordinates are scaled to 0..1 by their type's largest value, so a byte of 51 becomes
  // 0.2 and a short of 65535 becomes 1. Neither axis is flipped, and the elements count towards
  // the vertex cap.
  std::vector<Vec2> uvs(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_VEC2, count, stride, component);
    count_elements(count, vertices_read, kMaxVertices, "vertices");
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

  // Widens 8-, 16- and 32-bit indices to unsigned. Whether they point at existing vertices is not
  // known here; part() checks that against its own positions.
  std::vector<unsigned> indices(int a) const {
    std::size_t count = 0, stride = 0;
    int component = 0;
    const unsigned char* p = data(a, TINYGLTF_TYPE_SCALAR, count, stride, component);
    count_elements(count, indices_read, kMaxIndices, "indices");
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

  // Follows a texture to its image and expands the pixels to four bytes each, throwing when either
  // index is out of range.
  std::shared_ptr<const TextureImage> image(int texture) const {
    if (texture < 0 || texture >= static_cast<int>(gltf.textures.size()))
      fail("texture " + std::to_string(texture) + " does not exist");
    const int source = gltf.textures[static_cast<std::size_t>(texture)].source;
    if (source < 0 || source >= static_cast<int>(gltf.images.size()))
      fail("texture " + std::to_string(texture) + " has no image");
    const tinygltf::Image& im = gltf.images[static_cast<std::size_t>(source)];
    // The byte count must equal width * height * components exactly, because the loop below
    // indexes the pixels by those three numbers without further checks.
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
      // One or two components mean grey, copied into red, green and blue; the second of two is
      // alpha. A grey pixel (200, 128) becomes (200, 200, 200, 128), and a pixel without alpha
      // becomes opaque.
      d[0] = s[0];
      d[1] = im.component >= 3 ? s[1] : s[0];
      d[2] = im.component >= 3 ? s[2] : s[0];
      d[3] = im.component == 4 ? s[3] : (im.component == 2 ? s[1] : 255);
    }
    return out;
  }

  // Builds the engine's material for index m; a negative m, a primitive that names none, gives the
  // Material defaults under the name "default". `images` is the caller's cache with one slot a
  // texture.
  Material material(int m, std::vector<std::shared_ptr<const TextureImage>>& images) const {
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
    // Alpha counts only for blended materials; for the other modes the file's value is replaced by
    // 1, so the surface is opaque.
    if (src.alphaMode != "BLEND") out.color.a = 1;
    const auto& e = src.emissiveFactor;
    if (e.size() == 3)
      out.emissive = {static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 1};
    out.metallic = static_cast<float>(std::clamp(pbr.metallicFactor, 0.0, 1.0));
    out.roughness = static_cast<float>(std::clamp(pbr.roughnessFactor, 0.0, 1.0));
    if (const int t = pbr.baseColorTexture.index; t >= 0) {
      if (static_cast<std::size_t>(t) >= images.size())
        fail("material " + std::to_string(m) + " names texture " + std::to_string(t) +
             ", which does not exist");
      auto& cached = images[static_cast<std::size_t>(t)];
      // The first material to use a texture converts it, and later ones share the same pixels
      // through the pointer.
      if (!cached) cached = image(t);
      out.base_texture = cached;
    }
    return out;
  }

  // Reads one primitive into a mesh of its own plus its material. Normals and uvs are optional,
  // but when present there must be one for each position.
  ModelPart part(const tinygltf::Primitive& prim,
                 std::vector<std::shared_ptr<const TextureImage>>& images) const {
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
      // A primitive without indices uses its vertices in order, 0, 1, 2 and so on. The generated
      // list is charged to the index cap like one read from the file.
      count_elements(mesh->vertices.size(), indices_read, kMaxIndices, "indices");
      mesh->indices.resize(mesh->vertices.size());
      for (std::size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<unsigned>(i);
    }
    if (mesh->indices.size() % 3) fail("a primitive's index count is not a multiple of 3");
    // Checked here once, so that later code can index the vertices without looking again; an index
    // equal to the vertex count is already too large.
    for (unsigned i : mesh->indices)
      if (i >= mesh->vertices.size())
        fail("a primitive's index " + std::to_string(i) + " is past its vertices");
    // The mirror turns every triangle over; swapping two corners turns it back.
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3)
      std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
    return ModelPart{mesh, material(prim.material, images)};
  }
};

// Fills the node's translation, rotation and scale from either form glTF allows. A full matrix
// wins and the separate fields are then not looked at; a field the file leaves out keeps the
// ModelNode default.
void local_transform(const tinygltf::Node& n, ModelNode& out) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i)
      glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
    const Mat4 mirror = glm::scale(Mat4(1), Vec3(-1, 1, 1));
    // Mirroring on both sides changes the matrix from the file's axes to the mirrored ones: its
    // input is already mirrored and its output must be too. A translation of (2, 0, 0) becomes
    // (-2, 0, 0), while a pure scale stays as it is.
    m = mirror * m * mirror;
    Vec3 skew;
    Vec4 perspective;
    // A ModelNode stores only translation, rotation and scale, so the skew and perspective found
    // here are dropped.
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
  if (n.scale.size() == 3)
    out.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
                 static_cast<float>(n.scale[2])};
}

// Applies scale first, then rotation, then translation. With scale 2, no turn and translation (0,
// 0, 3), the point (1, 0, 0) lands at (2, 0, 3).
Mat4 trs(const ModelNode& n) {
  return glm::translate(Mat4(1), n.translation) * glm::mat4_cast(n.rotation) * glm::scale(Mat4(1), n.scale);
}

}  // namespace

// Exact match on the name; when several nodes share it the first in parents-first order is
// returned, and -1 means none.
int Model::find_node(std::string_view node_name) const {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == node_name) return static_cast<int>(i);
  return -1;
}

// Gives one matrix a node, from node space to model space, in a single pass over the list. A
// parent index that does not come before its child is ignored, and the node is then placed like a
// root.
std::vector<Mat4> Model::world_matrices() const {
  std::vector<Mat4> out(nodes.size(), Mat4(1));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int parent = nodes[i].parent;
    // Parents come first, so a parent's matrix is final when its children are reached.
    out[i] = parent >= 0 && static_cast<std::size_t>(parent) < i
                 ? out[static_cast<std::size_t>(parent)] * trs(nodes[i])
                 : trs(nodes[i]);
  }
  return out;
}

// Walks from the node up to its root, putting each parent's transform on the left. It gives the
// same matrix as world_matrices for one node without computing the others; an index out of range
// gives the identity. The chain of parents must end, as it does in the models build_model makes.
Mat4 Model::node_matrix(int node) const {
  Mat4 m(1);
  for (int i = node; i >= 0 && i < static_cast<int>(nodes.size());
       i = nodes[static_cast<std::size_t>(i)].parent)
    m = trs(nodes[static_cast<std::size_t>(i)]) * m;
  return m;
}

namespace {

// The JSON chunk's nesting, counted before the JSON library sees it: a file of a million
// '[' would take its parser and its destructor down the stack.
bool json_nests_deeper_than(const unsigned char* json, std::size_t length, std::size_t limit) {
  // Tracks only the depth, without matching '[' to ']' or '{' to '}'; malformed JSON is left to
  // the library. With a limit of 64 the 65th bracket open at once returns true.
  std::size_t depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = json[i];
    if (quoted) {
      // Brackets inside strings do not nest. A backslash skips the next byte, so that an escaped
      // quote does not end the string early.
      if (c == '\\')
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// Reads four bytes, lowest first: 10 02 00 00 in hex is 16 + 2 * 256 = 528. Each goes through
// unsigned char so that bytes from 0x80 up are not sign-extended. The caller makes sure that at +
// 3 is within b.
std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// A .glb is a model in one file: nothing outside it is ever read (an image or buffer by
// name could point anywhere on the machine).
bool no_file_exists(const std::string&, void*) { return false; }
std::string same_path(const std::string& path, void*) { return path; }
bool no_file_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "it refers to an outside file (" + escape_controls(path) + "), which is not read\n";
  return false;
}
bool no_file_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written\n";
  return false;
}

// Decodes an image to 8-bit RGBA after checking its size from its header: a small file
// can hold a picture of gigabytes.
// The pixels the file's images may still take.
struct PixelBudget {
  // Shared by load_image and decode_views through the one budget in parse_glb, so pictures from
  // both routes draw on the same total.
  std::size_t left = kMaxFilePixels;
};

// Returns false with the reason in `fault`, worded to follow "image N" in the callers' messages.
// On success the image holds width * height * 4 bytes.
bool decode_image(tinygltf::Image& image, const unsigned char* bytes, std::size_t size, PixelBudget& budget,
                  std::string& fault) {
  if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    fault = "is empty or too large";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  // Reads only the header, so the size can be judged before any memory is taken for the pixels.
  if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp)) {
    fault = "is no image the game can read";
    return false;
  }
  if (w <= 0 || h <= 0 || static_cast<std::size_t>(w) > kMaxImageSide ||
      static_cast<std::size_t>(h) > kMaxImageSide ||
      static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > kMaxImagePixels) {
    fault = "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the " +
            std::to_string(kMaxImagePixels) + " a model's image may have";
    return false;
  }
  // Neither side is above 8192 by now, so the product is small; the budget check comes before the
  // subtraction because `left` is unsigned and would wrap.
  const std::size_t area = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (area > budget.left) {
    fault = "takes the file's images past the " + std::to_string(kMaxFilePixels) + " pixels a model may have";
    return false;
  }
  budget.left -= area;
  // The final 4 asks for RGBA whatever the file holds. `comp` still reports the file's own channel
  // count, which is why the image's component is set to 4 below and not to comp.
  unsigned char* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
  if (!pixels) {
    fault = std::string("could not be decoded (") + stbi_failure_reason() + ")";
    return false;
  }
  image.width = w;
  image.height = h;
  image.component = 4;
  image.bits = 8;
  image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image.image.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

// Called by the glTF library for each image as it parses. An image kept in a buffer view is
// left for later: the library hands on the view's bytes without checking that the view
// lies inside its buffer, so they are only read once that is checked (decode_views). An
// image from a data: address has been decoded by the library into memory of its own.
bool load_image(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void* budget) {
  if (image->bufferView >= 0) return true;
  std::string fault;
  // `budget` is the pointer given to SetImageLoader in parse_glb. A size of zero or less is passed
  // on as 0, which decode_image refuses as empty.
  if (decode_image(*image, bytes, size > 0 ? static_cast<std::size_t>(size) : 0,
                   *static_cast<PixelBudget*>(budget), fault))
    return true;
  if (err) *err += "image " + std::to_string(index) + " " + fault + "\n";
  return false;
}

// Decodes the images that load_image passed over, once the whole file is parsed and the buffers
// can be checked.
void decode_views(tinygltf::Model& gltf, const std::string& name, PixelBudget& budget) {
  for (std::size_t i = 0; i < gltf.images.size(); ++i) {
    tinygltf::Image& image = gltf.images[i];
    if (image.bufferView < 0) continue;
    // Always throws, so each check below can rely on the ones before it having passed.
    const auto fail = [&](const std::string& fault) {
      throw ModelError(name + ": image " + std::to_string(i) + " " + fault);
    };
    if (static_cast<std::size_t>(image.bufferView) >= gltf.bufferViews.size()) fail("has no buffer view");
    const tinygltf::BufferView& view = gltf.bufferViews[static_cast<std::size_t>(image.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= gltf.buffers.size())
      fail("has no buffer");
    const std::vector<unsigned char>& bytes = gltf.buffers[static_cast<std::size_t>(view.buffer)].data;
    if (!inside(view.byteOffset, view.byteLength, bytes.size())) fail("lies past the end of its buffer");
    std::string fault;
    if (!decode_image(image, bytes.data() + view.byteOffset, view.byteLength, budget, fault)) fail(fault);
  }
}

// Makes a library's message fit on one line: trailing newlines and spaces go, and inner newlines
// become semicolons before escape_controls sees the text. "a\nb\n" becomes "a;b".
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ';';
  return escape_controls(text);
}

// The file parsed by the glTF library, its images decoded, or a ModelError.
tinygltf::Model parse_glb(const std::string& name, std::string_view bytes) {
  // Header (magic, version, length) and the JSON chunk's length: checked here so that the
  // nesting scan below reads only what is there.
  if (bytes.size() >= 20 && bytes.compare(0, 4, "glTF") == 0) {
    // The length sits at byte 12, after the 12-byte header, and the JSON itself starts at byte 20,
    // after the chunk's length and type. A length that runs past the file skips the scan and is
    // left to the library.
    const std::size_t json_length = le32(bytes, 12);
    if (inside(20, json_length, bytes.size()) &&
        json_nests_deeper_than(reinterpret_cast<const unsigned char*>(bytes.data()) + 20, json_length,
                               kMaxJsonDepth))
      throw ModelError(name + ": the file's JSON nests deeper than " + std::to_string(kMaxJsonDepth) +
                       " levels");
  }
  tinygltf::TinyGLTF loader;
  // Declared outside the loading call because decode_views goes on spending what load_image left.
  PixelBudget budget;
  loader.SetImageLoader(load_image, &budget);
  // These callbacks replace the library's own file access, so a reference to an outside file ends
  // in an error message.
  loader.SetFsCallbacks({no_file_exists, same_path, no_file_read, no_file_write, nullptr});
  tinygltf::Model gltf;
  std::string err, warn;
  bool loaded = false;
  try {
    // The narrowing of the size loses nothing, since parse_model has already refused anything
    // above kMaxModelFile.
    loaded =
        loader.LoadBinaryFromMemory(&gltf, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<unsigned int>(bytes.size()));
  } catch (const std::exception& e) {
    throw ModelError(name + ": " + trimmed(e.what()));
  }
  if (!loaded) {
    std::string fault = err.empty() ? "not a glTF binary file" : trimmed(err);
    if (!warn.empty()) fault += " (" + trimmed(warn) + ")";
    throw ModelError(name + ": " + fault);
  }
  if (gltf.nodes.size() > kMaxNodes)
    throw ModelError(name + ": the file has " + std::to_string(gltf.nodes.size()) + " nodes, more than the " +
                     std::to_string(kMaxNodes) + " a model may have");
  decode_views(gltf, name, budget);
  return gltf;
}

// Declared ahead because parse_model calls it before its definition further down.
std::shared_ptr<const Model> build_model(const std::filesystem::path& file, const tinygltf::Model& gltf);

}  // namespace

// A missing file gets its own message; other read failures pass on the reader's text.
std::shared_ptr<const Model> load_model_file(const std::filesystem::path& file) {
  const std::string name = file.string();
  const FileRead read = read_small_file(file, kMaxModelFile, "model file");
  if (read.status == FileReadStatus::Missing) throw ModelError(name + ": model file not found");
  if (!read.ok()) throw ModelError(read.error);
  return parse_model(read.bytes, file);
}

std::shared_ptr<const Model> parse_model(std::string_view bytes, const std::filesystem::path& file) {
  const std::string name = file.string();
  // Repeated here although load_model_file limits its read, because bytes can also be passed in
  // directly.
  if (bytes.size() > kMaxModelFile)
    throw ModelError(name + ": larger than the " + std::to_string(kMaxModelFile / kMiB) +
                     " MiB a model file may hold");
  try {
    return build_model(file, parse_glb(name, bytes));
  } catch (const ModelError&) {
    // Passed on unchanged: its message already starts with the file's name, which the handler
    // below would put in front again.
    throw;
  } catch (const std::exception& e) {
    // Whatever a library or the standard one throws on a file it did not expect.
    throw ModelError(name + ": " + trimmed(e.what()));
  }
}

namespace {

// Lays the node tree out as a flat list, reads each node's mesh parts, and measures the bounds
// over all of them. Nodes that the chosen scene does not reach are left out.
std::shared_ptr<const Model> build_model(const std::filesystem::path& file, const tinygltf::Model& gltf) {
  const std::string name = file.string();
  // A single Reader for the whole file, so the element caps apply to the sum of its primitives.
  Reader r{gltf, name};
  auto model = std::make_shared<Model>();
  model->name = file.stem().string();
  std::vector<std::shared_ptr<const TextureImage>> images(gltf.textures.size());

  // Nodes are laid out parents first, from the default scene's roots down.
  const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
  // Without a default scene the first one is used.
  if (gltf.scenes.empty() || scene >= static_cast<int>(gltf.scenes.size())) r.fail("the file has no scene");
  std::vector<int> visited(gltf.nodes.size(), 0);
  struct Pending {
    int source, parent;
    std::size_t depth;
  };
  // A queue that is read by index while it grows, which gives breadth-first order. A root A with
  // children B and C, where B has a child D, comes out as A, B, C, D with indices 0 to 3.
  std::vector<Pending> todo;
  for (int n : gltf.scenes[static_cast<std::size_t>(scene)].nodes) todo.push_back({n, -1, 1});
  for (std::size_t k = 0; k < todo.size(); ++k) {
    // Copied out and not referenced, because the push_back at the end of the loop may move the
    // queue's storage.
    const auto [source, parent, depth] = todo[k];
    if (depth > kMaxNodeDepth)
      r.fail("the node tree is deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    if (source < 0 || source >= static_cast<int>(gltf.nodes.size()))
      r.fail("node " + std::to_string(source) + " does not exist");
    // Nonzero on a second visit. Refusing it keeps the result a tree and makes the loop end, since
    // each node is expanded at most once.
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
      // A mesh named by two nodes is read again for each, so its elements count twice towards the
      // caps.
      for (const auto& prim : gltf.meshes[static_cast<std::size_t>(src.mesh)].primitives)
        node.parts.push_back(r.part(prim, images));
    }
    // The index the node is about to get. The parent is already in the list, so its children can
    // be extended before this node is added.
    const int index = static_cast<int>(model->nodes.size());
    if (parent < 0)
      model->roots.push_back(index);
    else
      model->nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    model->nodes.push_back(std::move(node));
    for (int c : src.children) todo.push_back({c, index, depth + 1});
  }
  // Breadth-first order keeps parents before children, as the header promises.
  bool any = false;
  // The first vertex sets both corners, so the origin is not drawn into the bounds: a model
  // spanning 2 to 5 in x gets exactly that and not 0 to 5. Corners are measured after the node
  // transforms.
  Vec3 lo(0), hi(0);
  const std::vector<Mat4> world = model->world_matrices();
  for (std::size_t i = 0; i < model->nodes.size(); ++i) {
    const Mat4& m = world[i];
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

}  // namespace

ModelLibrary::ModelLibrary(std::filesystem::path root) : root_(std::move(root)) {}

// Returns the model kept under this name, or reads name + ".glb" below the root and keeps it. The
// read is counted before it is tried, so a failed one counts too; a failure throws before anything
// is stored, and the next call tries the file again.
std::shared_ptr<const Model> ModelLibrary::load_model(const std::string& name) {
  if (auto it = models_.find(name); it != models_.end()) return it->second;
  ++files_read_;
  auto model = load_model_file(root_ / (name + ".glb"));
  models_.emplace(name, model);
  return model;
}

// Drops only the library's own hold; objects that share the model's meshes keep them alive. The
// next load_model reads the file again.
void ModelLibrary::unload_model(const std::string& name) { models_.erase(name); }

bool ModelLibrary::is_loaded(const std::string& name) const { return models_.count(name) != 0; }

namespace {

// The mesh is shared with the model, but the material is a copy, so `edit` changes this one object
// and not the model or its other instances.
void add_renderer(Object& o, const ModelPart& part, const MaterialEdit& edit) {
  auto& r = o.add<MeshRenderer>();
  r.shape = MeshShape::Triangles;
  r.mesh = part.mesh;
  Material m = part.material;
  if (edit) edit(m);
  r.materials = {std::move(m)};
}

// Creates the node's object and then, recursively, its children. Transforms are set as local ones,
// so the scene's hierarchy repeats the model's. A node without a name takes the model's.
Object& build_node(Scene& scene, Object* parent, const Model& model, int index, const MaterialEdit& edit) {
  const ModelNode& n = model.nodes[static_cast<std::size_t>(index)];
  Object& o = scene.create(n.name.empty() ? model.name : n.name, parent);
  o.transform().set_local_position(n.translation);
  o.transform().set_local_rotation(n.rotation);
  o.transform().set_local_scale(n.scale);
  for (std::size_t i = 0; i < n.parts.size(); ++i) {
    // An object gets one renderer here: the first part goes on the node's own object, and each
    // further part on a child named after the node and its material. The child's transform is left
    // alone, so it sits where the node does.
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

// A model with one root needs no holder: the root's object is returned and already carries that
// node's own local transform. Otherwise the roots go under a new object named after the model.
Object& instantiate_model(Scene& scene, Object* parent, const Model& model, const MaterialEdit& edit) {
  if (model.roots.size() == 1) return build_node(scene, parent, model, model.roots.front(), edit);
  Object& holder = scene.create(model.name, parent);
  for (int r : model.roots) build_node(scene, &holder, model, r, edit);
  return holder;
}

// Gives a key for the ground square that holds the placement's origin; a cell size of 0 or less
// puts everything in one cell. The mesh's extent plays no part, so a large mesh belongs wholly to
// the cell of its origin.
long long StaticBatch::cell_of(const Mat4& placement) const {
  if (cell_size_ <= 0) return 0;
  // Floor keeps the cells around zero apart: with cells of 50 m, x = 10 gives 0 and x = -10 gives
  // -1, where a plain cast would make both 0. With z = 120, giving 2, the second key is -1,000,003
  // + 2 = -1,000,001.
  const auto x = static_cast<long long>(std::floor(placement[3].x / cell_size_));
  const auto z = static_cast<long long>(std::floor(placement[3].z / cell_size_));
  return x * 1'000'003LL + z;
}

// Appends a copy of the mesh, moved by `placement`, to the group with the same cell and material.
// The arguments are only read.
void StaticBatch::add(const MeshData& mesh, const Material& material, const Mat4& placement) {
  const long long cell = cell_of(placement);
  Material white = material;
  // The colour moves into the vertices, so parts that differ only in red, green or blue share a
  // group. Alpha stays in the material and keeps different opacities apart. The comparison below
  // covers the material's other fields too, its name included.
  white.color = {1, 1, 1, material.color.a};
  auto it = std::find_if(groups_.begin(), groups_.end(),
                         [&](const Group& g) { return g.cell == cell && g.material == white; });
  if (it == groups_.end()) {
    groups_.push_back({white, cell, std::make_shared<MeshData>()});
    it = groups_.end() - 1;
  }
  const Vec3 tint(material.color.r, material.color.g, material.color.b);
  // Optional lists are used only when they have one entry a vertex. Otherwise a default is written
  // for each vertex, so the group's lists stay equally long whatever mix of meshes it takes.
  const bool has_colors = mesh.colors.size() == mesh.vertices.size();
  MeshData& out = *it->mesh;
  // Taken before any vertex is added: the mesh's own indices start at 0 and must be shifted past
  // those already in the group. With 24 vertices present, index 2 becomes 26.
  const auto base = static_cast<unsigned>(out.vertices.size());
  // The inverse transpose keeps normals perpendicular to their surface under uneven scaling, where
  // the placement itself would tilt them. Their length may change, hence the normalize below.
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
  // For a placement that scales x by -1 the determinant is negative, and the triangle 0, 1, 2 is
  // stored as 0, 2, 1.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    out.indices.push_back(base + mesh.indices[i]);
    out.indices.push_back(base + mesh.indices[mirrored ? i + 2 : i + 1]);
    out.indices.push_back(base + mesh.indices[mirrored ? i + 1 : i + 2]);
  }
}

// Adds each part of the model at its node's place. `edit` works on a copy and runs before the
// merge, so the edited material decides which group a part joins.
void StaticBatch::add(const Model& model, const Mat4& placement, const MaterialEdit& edit) {
  const std::vector<Mat4> world = model.world_matrices();
  for (std::size_t i = 0; i < model.nodes.size(); ++i) {
    const Mat4 m = placement * world[i];
    for (const ModelPart& p : model.nodes[i].parts) {
      Material mat = p.material;
      if (edit) edit(mat);
      add(*p.mesh, mat, m);
    }
  }
}

// Counts what is waiting in the groups, so it is 0 again after build().
std::size_t StaticBatch::triangle_count() const {
  std::size_t n = 0;
  for (const Group& g : groups_) n += g.mesh->indices.size() / 3;
  return n;
}

// Makes one object a group under a new root. The vertices are already placed, so no transform is
// set on these objects.
Object& StaticBatch::build(Scene& scene, Object* parent, const std::string& name) {
  Object& root = scene.create(name, parent);
  for (Group& g : groups_) {
    // Named before the material is moved out of the group below.
    Object& o = scene.create(name + "/" + g.material.name, &root);
    auto& r = o.add<MeshRenderer>();
    r.shape = MeshShape::Triangles;
    r.mesh = std::move(g.mesh);
    r.materials = {std::move(g.material)};
    r.cast_shadows = true;
  }
  // The groups' meshes have been handed to the renderers. Clearing leaves an empty batch, so later
  // add() calls start new groups and do not touch the built objects.
  groups_.clear();
  return root;
}

}  // namespace eng
