/*
 * Loads glTF binaries written on the fly and checks the nodes, meshes and materials that come out,
 * or the error that names the file and its fault. The helpers build one small valid triangle
 * document as text plus a byte buffer, and the cases break it by swapping a single fragment, so a
 * failure can be traced to that fragment. The fixture gives each test a temporary directory for
 * these files. Later tests cover the caching library, two models from the source tree, and the
 * placing of models in a scene as instances or as merged batches.
 */
#include "engine/gfx/model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "engine/core/scene.h"
#include "engine/platform/game_models.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

// Writes a .glb from its JSON text and binary chunk, the way a modelling tool lays one out.
void write_glb(const fs::path& path, std::string json, std::vector<unsigned char> bin) {
  while (json.size() % 4) json += ' ';
  while (bin.size() % 4) bin.push_back(0);
  // Writes the value in the machine's own byte order. GLB is little-endian, so these files come
  // out right only on a little-endian host.
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  std::ofstream o(path, std::ios::binary);
  u32(o, 0x46546C67);
  u32(o, 2);
  // The total counts the 12-byte header and an 8-byte header before each chunk, and must be
  // computed after the padding above. For the 84-byte triangle buffer it is the padded JSON length
  // plus 112.
  u32(o, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  u32(o, static_cast<std::uint32_t>(json.size()));
  u32(o, 0x4E4F534A);
  o.write(json.data(), static_cast<std::streamsize>(json.size()));
  u32(o, static_cast<std::uint32_t>(bin.size()));
  u32(o, 0x004E4942);
  o.write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
}

// Appends the raw bytes of each value. Callers name T explicitly, so that integer literals such as
// 1 are stored as 4-byte floats where the accessor expects floats.
template <class T>
void put(std::vector<unsigned char>& bin, std::initializer_list<T> values) {
  for (T v : values) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bin.insert(bin.end(), b, b + sizeof(T));
  }
}

// One triangle: positions (36 bytes at 0), normals (36 at 36), indices (12 at 72).
std::vector<unsigned char> triangle_bin() {
  // Nine floats, nine floats and three 32-bit indices make 36 + 36 + 12 = 84 bytes, the figure the
  // buffer in triangle_json() declares. The offsets there depend on this order.
  std::vector<unsigned char> bin;
  put<float>(bin, {1, 0, 0, 2, 0, 0, 1, 1, 0});
  put<float>(bin, {0, 0, 1, 0, 0, 1, 0, 0, 1});
  put<std::uint32_t>(bin, {0, 1, 2});
  return bin;
}

// A glTF document over triangle_bin(); the parts in braces can be swapped by a case.
std::string triangle_json(const std::string& node_extra = "", const std::string& prim_extra = "",
                          const std::string& index_accessor =
                              R"({"bufferView":2,"componentType":5125,"count":3,"type":"SCALAR"})") {
  // node_extra lands right after the root's "mesh":0 and prim_extra right after "material":0, so
  // either must begin with a comma when it is not empty. index_accessor becomes accessor 2, the
  // one that "indices" names.
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"name":"Root","mesh":0)" +
         node_extra + R"(,"children":[1]},{"name":"Child","translation":[2,0,0]}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0)" +
         prim_extra + R"(}]}],
    "materials":[{"name":"shiny","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,1],"metallicFactor":0.75,
      "roughnessFactor":0.2},"emissiveFactor":[0.1,0.2,0.3]}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[1,0,0],"max":[2,1,0]},
      {"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},)" +
         index_accessor + R"(],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},
      {"buffer":0,"byteOffset":72,"byteLength":12}],
    "buffers":[{"byteLength":84}]})";
}

class ModelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory,
    // which TearDown deletes whole.
    dir = fs::temp_directory_path() / ("dm-model-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ModelFiles, ReadsNodesMaterialsAndGeometryIntoOurAxes) {
  // The rotation is given as x, y, z, w: sin 45° on y and cos 45° on w, a quarter turn about y.
  write_glb(dir / "tri.glb", triangle_json(R"(,"rotation":[0,0.7071068,0,0.7071068])"), triangle_bin());
  const auto m = eng::load_model_file(dir / "tri.glb");
  EXPECT_EQ(m->name, "tri");
  ASSERT_EQ(m->nodes.size(), 2u);
  EXPECT_EQ(m->find_node("Child"), 1);
  EXPECT_EQ(m->find_node("Nobody"), -1);
  EXPECT_EQ(m->nodes[1].parent, 0);
  EXPECT_EQ(m->roots, std::vector<int>{0});
  // glTF's +x is our -x: positions, normals and translations are mirrored...
  const eng::MeshData& mesh = *m->nodes[0].parts.at(0).mesh;
  ASSERT_EQ(mesh.vertices.size(), 3u);
  // The file's first position is (1, 0, 0); negating x gives (-1, 0, 0).
  EXPECT_EQ(mesh.vertices[0], eng::Vec3(-1, 0, 0));
  EXPECT_EQ(mesh.vertices[1], eng::Vec3(-2, 0, 0));
  EXPECT_EQ(mesh.normals[0], eng::Vec3(0, 0, 1));
  EXPECT_EQ(m->nodes[1].translation, eng::Vec3(-2, 0, 0));
  // ...so each triangle is turned back to face the same way.
  EXPECT_EQ(mesh.indices, (std::vector<unsigned>{0, 2, 1}));
  // A quarter turn about y in glTF is a quarter turn the other way here: +z goes to -x.
  const eng::Vec3 z_after = m->nodes[0].rotation * eng::Vec3(0, 0, 1);
  // In glTF's axes the turn takes +z to +x, and the mirror makes that -x. The tolerance absorbs
  // the rounded 0.7071068.
  EXPECT_NEAR(z_after.x, -1, 1e-5);
  EXPECT_NEAR(z_after.z, 0, 1e-5);
  // The child's model-space place applies the parent's turn: glTF's (2, 0, 0) turns to
  // (0, 0, -2) there, which the mirror leaves at (0, 0, -2) here.
  const eng::Vec3 child_at(m->node_matrix(1) * eng::Vec4(0, 0, 0, 1));
  EXPECT_NEAR(child_at.x, 0, 1e-5);
  EXPECT_NEAR(child_at.z, -2, 1e-5);

  const eng::Material& mat = m->nodes[0].parts[0].material;
  EXPECT_EQ(mat.name, "shiny");
  // Exact comparison works because 0.5, 0.25 and 1 have exact binary forms; 0.2 and 0.3 below do
  // not, so those are compared with a tolerance.
  EXPECT_EQ(mat.color, (eng::Color{0.5f, 0.25f, 1, 1}));
  EXPECT_FLOAT_EQ(mat.metallic, 0.75f);
  EXPECT_FLOAT_EQ(mat.roughness, 0.2f);
  EXPECT_FLOAT_EQ(mat.emissive.b, 0.3f);
  EXPECT_EQ(mat.base_texture, nullptr);
}

TEST_F(ModelFiles, MissingOrMalformedFilesNameTheFileAndTheFault) {
  struct Case {
    const char* file;
    std::string json;  // empty: the bytes below are the whole file
    std::string raw;
    const char* fault;
  };
  // The text equals the default index accessor of triangle_json(), so the document built from it
  // differs from the plain one only in its "indices":7, where accessors stop at 2. The 11 in the
  // replace call is the length of "indices":2 with its quotes.
  const std::string idx16 = R"({"bufferView":2,"componentType":5125,"count":3,"type":"SCALAR"})";
  // In past.glb nine 4-byte indices need 36 bytes, but the view they are read from holds 12.
  const Case cases[] = {
      {"absent.glb", "", "", "model file not found"},
      {"text.glb", "", "this is not a model", ""},
      {"lines.glb", triangle_json("", R"(,"mode":1)"), "", "not made of triangles"},
      {"past.glb",
       triangle_json("", "", R"({"bufferView":2,"componentType":5125,"count":9,"type":"SCALAR"})"), "",
       "past the end"},
      {"noaccessor.glb",
       triangle_json("", "", idx16)
           .replace(triangle_json("", "", idx16).find("\"indices\":2"), 11, "\"indices\":7"),
       "", "out of bounds"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.file;
    // When both json and raw are empty nothing is written, so the loader meets a path that does
    // not exist.
    if (!c.json.empty()) {
      write_glb(path, c.json, triangle_bin());
    } else if (!c.raw.empty()) {
      std::ofstream(path) << c.raw;
    }
    try {
      eng::load_model_file(path);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const eng::ModelError& e) {
      const std::string what = e.what();
      // rfind with position 0 can match only at the start, so the message has to begin with the
      // path.
      EXPECT_EQ(what.rfind(path.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << c.file << ": " << what;
      EXPECT_GT(what.size(), path.string().size() + 2) << "a fault follows the file";
    }
  }
  // An index past the vertices.
  std::vector<unsigned char> bad = triangle_bin();
  // The indices start at byte 72 with 4 bytes each, so 72 + 8 is the low byte of the third one. It
  // goes from 2 to 5 in a mesh of 3 vertices.
  bad[72 + 8] = 5;
  write_glb(dir / "index.glb", triangle_json(), bad);
  EXPECT_THROW(
      {
        try {
          eng::load_model_file(dir / "index.glb");
        } catch (const eng::ModelError& e) {
          EXPECT_NE(std::string(e.what()).find("index 5 is past its vertices"), std::string::npos)
              << e.what();
          // Thrown on so that EXPECT_THROW still sees the exception after its message has been
          // checked.
          throw;
        }
      },
      eng::ModelError);
}

// Replaces the first occurrence of `from`. If there is none it records a failure and returns the
// text unchanged, so a case whose fragment no longer matches the base document cannot go
// unnoticed.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "no " << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The header of a PNG of w x h pixels: all an image reader needs to say how large it is.
std::vector<unsigned char> png_header(std::uint32_t w, std::uint32_t h) {
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
                                  0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // Width and height go in with the high byte first, as PNG wants: 16000 becomes 0, 0, 62, 128.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
  for (unsigned char c : {8, 6, 0, 0, 0, 0, 0, 0, 0}) b.push_back(c);  // depth, RGBA, ..., CRC
  return b;
}

// A chain of n nodes below the triangle's root, each the child of the one before.
std::string chain_json(int n) {
  // Root is node 0 and each N node sits at the index in its name, so node i names i + 1 as its
  // child and the last has none. The result has n + 1 nodes.
  std::string nodes = R"({"name":"Root","mesh":0,"children":[1]})";
  for (int i = 1; i <= n; ++i)
    nodes += R"(,{"name":"N)" + std::to_string(i) + "\"" +
             (i < n ? ",\"children\":[" + std::to_string(i + 1) + "]" : "") + "}";
  return with(triangle_json(),
              R"({"name":"Root","mesh":0,"children":[1]},{"name":"Child","translation":[2,0,0]})", nodes);
}

TEST_F(ModelFiles, HostileFilesAreTurnedAwayWithTheFileAndTheFault) {
  const std::string base = triangle_json();
  // Links the material to texture 0, that to image 0, and that to buffer view 3. The base document
  // has views 0 to 2 only, so a case using this text must add the fourth.
  const std::string textured = with(
      with(base, R"("pbrMetallicRoughness":{)", R"("pbrMetallicRoughness":{"baseColorTexture":{"index":0},)"),
      R"("accessors")",
      R"("textures":[{"source":0}],"images":[{"bufferView":3,"mimeType":"image/png"}],"accessors")");
  const std::vector<unsigned char> png = png_header(16000, 16000);
  std::vector<unsigned char> with_png = triangle_bin();
  // The image follows the 84 bytes of the triangle, which is why its view below has offset 84. Its
  // 33 bytes bring the buffer to 117, and the case has to raise the declared buffer length to
  // match.
  with_png.insert(with_png.end(), png.begin(), png.end());
  // Stands in for the end of the bufferViews array: it repeats the last view, adds the image's
  // view and closes the bracket that the replaced text included.
  const std::string png_view =
      R"({"buffer":0,"byteOffset":72,"byteLength":12},{"buffer":0,"byteOffset":84,"byteLength":)" +
      std::to_string(png.size()) + "}]";
  struct Case {
    const char* file;
    std::string json;
    std::vector<unsigned char> bin;
    const char* fault;
  };
  // The wrapping count is 2^62 + 1; at 4 bytes each that is 2^64 + 4, which leaves 4 in 64 bits
  // and would seem to fit a 12-byte view. The two chains hit different limits: 10,001 links make
  // 10,002 nodes, over the node cap, while 300 links stay far below it and exceed only the depth
  // of 256. The stride case claims 4 bytes between positions that are 12 bytes wide.
  const Case cases[] = {
      // A count whose byte size wraps: it used to pass the bounds check and throw from new.
      {"wrap.glb",
       triangle_json("", "",
                     R"({"bufferView":2,"componentType":5125,"count":4611686018427387905,"type":"SCALAR"})"),
       triangle_bin(), "counts more elements than any buffer holds"},
      {"texture.glb",
       with(base, R"("pbrMetallicRoughness":{)",
            R"("pbrMetallicRoughness":{"baseColorTexture":{"index":3},)"),
       triangle_bin(), "names texture 3, which does not exist"},
      // An image's view far past its buffer: the bytes were handed to the image decoder.
      {"imageview.glb",
       with(
           textured, R"({"buffer":0,"byteOffset":72,"byteLength":12}])",
           R"({"buffer":0,"byteOffset":72,"byteLength":12},{"buffer":0,"byteOffset":4000000000,"byteLength":64}])"),
       triangle_bin(), "image 0 lies past the end of its buffer"},
      // 16,000 x 16,000 pixels in a file of a few hundred bytes.
      {"huge.glb",
       with(with(textured, R"({"buffer":0,"byteOffset":72,"byteLength":12}])", png_view),
            R"("buffers":[{"byteLength":84}])",
            R"("buffers":[{"byteLength":)" + std::to_string(with_png.size()) + "}]"),
       with_png, "16000 x 16000 pixels"},
      {"chain.glb", chain_json(10'001), triangle_bin(), "more than the 10000 a model may have"},
      {"deep.glb", chain_json(300), triangle_bin(), "deeper than 256 levels"},
      {"nested.glb",
       with(base, R"("asset":{)",
            R"("extras":)" + std::string(100'000, '[') + std::string(100'000, ']') + R"(,"asset":{)"),
       triangle_bin(), "nests deeper than"},
      // A buffer by name: nothing outside the file is read.
      {"outside.glb",
       with(base, R"("buffers":[{"byteLength":84}])",
            R"("buffers":[{"byteLength":84,"uri":"/etc/hostname"}])"),
       triangle_bin(), "not found : /etc/hostname"},
      {"bad stride.glb",
       with(base, R"({"buffer":0,"byteOffset":0,"byteLength":36})",
            R"({"buffer":0,"byteOffset":0,"byteLength":36,"byteStride":4})"),
       triangle_bin(), "wider than their stride"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.file;
    write_glb(path, c.json, c.bin);
    try {
      eng::load_model_file(path);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const eng::ModelError& e) {
      const std::string what = e.what();
      // These faults must carry the path in front as well, whichever stage of loading finds them.
      EXPECT_EQ(what.rfind(path.string() + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << c.file << ": " << what;
    }
  }
  // What is not a file at all.
  ASSERT_EQ(::mkfifo((dir / "fifo.glb").c_str(), 0600), 0);
  fs::create_directory(dir / "folder.glb");
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // loader that simply opened it would hang the test rather than fail it.
  for (const char* name : {"fifo.glb", "folder.glb"})
    EXPECT_THROW(eng::load_model_file(dir / name), eng::ModelError) << name;
}

TEST_F(ModelFiles, ALongChainWithinTheCapsLoadsWithItsPlacements) {
  // 200 links below the root stay under both the 256 levels and the 10,000 nodes.
  write_glb(dir / "chain.glb", chain_json(200), triangle_bin());
  const auto model = eng::load_model_file(dir / "chain.glb");
  ASSERT_EQ(model->nodes.size(), 201u);
  // Holds one matrix per node, by node index, and each sampled one must equal exactly what
  // node_matrix() gives for that node alone.
  const std::vector<eng::Mat4> world = model->world_matrices();
  for (int i : {0, 1, 100, 200}) EXPECT_EQ(world[static_cast<std::size_t>(i)], model->node_matrix(i)) << i;
}

TEST_F(ModelFiles, TheLibraryReadsEachModelOnceUntilUnloaded) {
  write_glb(dir / "tri.glb", triangle_json(), triangle_bin());
  eng::ModelLibrary lib(dir);
  const auto a = lib.load_model("tri");
  const auto b = lib.load_model("tri");
  // Both calls hand back the same model, and the file count below confirms that the second read
  // nothing.
  EXPECT_EQ(a, b);
  EXPECT_EQ(lib.files_read(), 1);
  EXPECT_TRUE(lib.is_loaded("tri"));
  lib.unload_model("tri");
  EXPECT_FALSE(lib.is_loaded("tri"));
  EXPECT_NE(lib.load_model("tri"), nullptr);
  // The first model is still held by a and b here, yet after unloading it the library goes back to
  // the file, which makes two reads.
  EXPECT_EQ(lib.files_read(), 2);
  EXPECT_THROW(lib.load_model("other"), eng::ModelError);
  // The one entry is "tri"; the name that failed to load left nothing behind.
  EXPECT_EQ(lib.loaded_count(), 1) << "a failed load caches nothing";
}

TEST_F(ModelFiles, ShippedModelsCarryTexturesUvsAndSmoothNormals) {
  // The city kit's facade atlas: four bays a row, eight storeys of 32 pixels.
  const auto kit = eng::load_model_file(fs::path(DM_SOURCE_DIR) / "assets/models/city_kit.glb");
  // Points into the kit's own nodes, so `kit` has to stay alive while it is used. If several parts
  // carry the name, the last one is taken.
  const eng::ModelPart* wall = nullptr;
  for (const auto& n : kit->nodes)
    for (const auto& p : n.parts)
      if (p.material.name == "facade") wall = &p;
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(wall->material.base_texture, nullptr);
  EXPECT_EQ(wall->material.base_texture->width, 128);
  // Eight storeys of 32 pixels make 256 rows of 128 pixels, with 4 bytes for each pixel.
  EXPECT_EQ(wall->material.base_texture->rgba.size(), 128u * 256u * 4u);
  EXPECT_EQ(wall->mesh->uvs.size(), wall->mesh->vertices.size());
  EXPECT_EQ(wall->mesh->normals.size(), wall->mesh->vertices.size());
  // The wheel's tyre is smooth: its vertices carry many different normals, not six faces'.
  const auto wheel = eng::load_model_file(fs::path(DM_SOURCE_DIR) / "assets/models/wheel.glb");
  const eng::MeshData& tyre = *wheel->nodes.at(0).parts.at(0).mesh;
  // Collects normals that lie at least 0.001 from those already taken, so rounding noise does not
  // count as variety. A flat-sided box would end with six.
  std::vector<eng::Vec3> distinct;
  for (eng::Vec3 n : tyre.normals)
    if (std::none_of(distinct.begin(), distinct.end(),
                     [&](eng::Vec3 d) { return glm::length(d - n) < 1e-3f; }))
      distinct.push_back(n);
  EXPECT_GT(distinct.size(), 40u);
}

TEST_F(ModelFiles, InstancesAndBatchesKeepTheTreeAndThePlacements) {
  write_glb(dir / "tri.glb", triangle_json(), triangle_bin());
  const auto m = eng::load_model_file(dir / "tri.glb");
  eng::MemoryStore store;
  eng::GameWithModels game(store);
  game.log().set_echo(false);
  // This function runs when load_scene_now() is called at the end of the test, so what it captures
  // by reference must live until then. A failed ASSERT inside it leaves the function, not the
  // test.
  game.add_scene("S", [&](eng::Scene& s) {
    eng::Object& root =
        eng::instantiate_model(s, nullptr, *m, [](eng::Material& mat) { mat.color = eng::kRed; });
    EXPECT_EQ(root.name(), "Root");
    ASSERT_NE(root.transform().find_child("Child"), nullptr);
    EXPECT_EQ(root.transform().find_child("Child")->transform().local_position(), eng::Vec3(-2, 0, 0));
    const auto* r = root.get<eng::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shape, eng::MeshShape::Triangles);
    EXPECT_EQ(r->mesh, m->nodes[0].parts[0].mesh) << "instances share the model's mesh";
    // The callback changed the colour of this instance's material and left the name as the file
    // gave it.
    EXPECT_EQ(r->materials.at(0).color, eng::kRed);
    EXPECT_EQ(r->materials.at(0).name, "shiny");

    eng::StaticBatch batch;
    // Four copies go in. The first, second and fourth share the "shiny" material apart from colour
    // and merge into one mesh of 9 vertices, in the order added: 0 to 2, 3 to 5, 6 to 8. The third
    // is renamed and gets a mesh of its own.
    batch.add(*m, glm::translate(eng::Mat4(1), eng::Vec3(0, 5, 0)));
    // Negating x flips the way a triangle faces. The model's indices 0, 2, 1 would become 3, 5, 4
    // after the first copy's three vertices, so the batch swaps the last two to give 3, 4, 5.
    batch.add(*m, glm::scale(eng::Mat4(1), eng::Vec3(-1, 1, 1)));  // a mirrored copy
    batch.add(*m, eng::Mat4(1), [](eng::Material& mat) { mat.name = "other"; });
    batch.add(*m, glm::translate(eng::Mat4(1), eng::Vec3(0, 9, 0)), [](eng::Material& mat) {
      // Keeps the alpha, so this copy differs from the first in red, green and blue only; alpha
      // stays in the merged material, as the colour check below shows.
      mat.color = {1, 0, 0, mat.color.a};
    });
    EXPECT_EQ(batch.mesh_count(), 2) << "materials equal but for their colour share a mesh";
    EXPECT_EQ(batch.triangle_count(), 4u);
    eng::Object& built = batch.build(s, nullptr, "City");
    // One child for each merged mesh.
    ASSERT_EQ(built.transform().child_count(), 2);
    const auto* merged = built.transform().children()[0]->get<eng::MeshRenderer>();
    ASSERT_NE(merged, nullptr);
    const eng::MeshData& md = *merged->mesh;
    ASSERT_EQ(md.vertices.size(), 9u);
    // The model's first vertex (-1, 0, 0) raised by 5.
    EXPECT_EQ(md.vertices[0], eng::Vec3(-1, 5, 0));
    // The same vertex in the mirrored copy: x goes from -1 to 1.
    EXPECT_EQ(md.vertices[3], eng::Vec3(1, 0, 0));
    // The triangle file has no texture coordinates, yet the merged mesh must carry one for each
    // vertex.
    EXPECT_EQ(md.uvs.size(), md.vertices.size());
    // The colour moved to the vertices: the model's own on the first copies, red on the last.
    const eng::Color own = m->nodes[0].parts[0].material.color;
    EXPECT_EQ(merged->materials.at(0).color, (eng::Color{1, 1, 1, own.a}));
    ASSERT_EQ(md.colors.size(), md.vertices.size());
    EXPECT_EQ(md.colors[0], eng::Vec3(own.r, own.g, own.b));
    // Vertex 6 is the first of the copy that was recoloured red.
    EXPECT_EQ(md.colors[6], eng::Vec3(1, 0, 0));
    // The mirrored copy's triangle is turned back over.
    EXPECT_EQ(std::vector<unsigned>(md.indices.begin() + 3, md.indices.begin() + 6),
              (std::vector<unsigned>{3, 4, 5}));
    // build() leaves the batch empty, so a later build would need its models added again.
    EXPECT_EQ(batch.mesh_count(), 0);
  });
  // Loads the scene registered above by its index, which runs the checks inside it.
  game.load_scene_now(0);
}

}  // namespace
