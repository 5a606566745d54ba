// Look-ups by name: the first active object of a name in creation order, through renames,
// destruction and scene loads.
#include "engine/core/scene.h"

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

class SceneNamesTest : public ::testing::Test {
 public:
  // Three namesakes "Btn" (a, b, c, in that order) and one "Other".
  void SetUp() override {
    h.load([&](eng::Scene& s) {
      a = &s.create("Btn");
      other = &s.create("Other");
      b = &s.create("Btn");
      c = &s.create("Btn");
    });
  }
  eng::Scene& scene() { return h.scene(); }

  test::Harness h;
  eng::Object *a = nullptr, *b = nullptr, *c = nullptr, *other = nullptr;
};

TEST_F(SceneNamesTest, FirstActiveNamesakeInCreationOrderThroughRenames) {
  struct Case {
    const char* what;
    std::function<void(SceneNamesTest&)> change;
    const char* name;
    eng::Object* SceneNamesTest::*expected;  // nullptr: nothing found
  };
  const Case cases[] = {
      {"first created wins", [](SceneNamesTest&) {}, "Btn", &SceneNamesTest::a},
      {"inactive ones are skipped", [](SceneNamesTest& t) { t.a->set_active(false); }, "Btn",
       &SceneNamesTest::b},
      {"renamed away", [](SceneNamesTest& t) { t.b->set_name("Gone"); }, "Btn", &SceneNamesTest::c},
      {"found under the new name", [](SceneNamesTest&) {}, "Gone", &SceneNamesTest::b},
      {"old name no longer finds it", [](SceneNamesTest& t) { t.c->set_active(false); }, "Btn", nullptr},
      // Renamed back, b takes its creation place again: before c, after a.
      {"renamed back",
       [](SceneNamesTest& t) {
         t.b->set_name("Btn");
         t.c->set_active(true);
       },
       "Btn", &SceneNamesTest::b},
      {"a later object renamed into the name comes last",
       [](SceneNamesTest& t) {
         t.other->set_name("Btn");
         t.b->set_active(false);
         t.c->set_active(false);
       },
       "Btn", &SceneNamesTest::other},
      {"the first again once active", [](SceneNamesTest& t) { t.a->set_active(true); }, "Btn",
       &SceneNamesTest::a},
      {"no such name", [](SceneNamesTest&) {}, "Nobody", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.change(*this);
    EXPECT_EQ(scene().find(k.name), k.expected ? this->*k.expected : nullptr);
  }
  EXPECT_EQ(scene().find("Other"), nullptr);
  EXPECT_EQ(scene().find_any("Btn"), a);  // active or not, the first created
}

TEST_F(SceneNamesTest, DestroyedObjectsLeaveTheIndexAtTheEndOfTheFrame) {
  a->destroy();
  EXPECT_EQ(scene().find("Btn"), a);  // still there until the frame ends
  h.step();
  EXPECT_EQ(scene().find("Btn"), b);
  EXPECT_EQ(scene().find_any("Btn"), b);
  // A whole subtree goes with its root, namesakes below it included.
  eng::Object& holder = scene().create("Holder");
  scene().create("Inner", &holder);
  holder.destroy();
  h.step();
  EXPECT_EQ(scene().find_any("Inner"), nullptr);
  EXPECT_EQ(scene().find_any("Holder"), nullptr);
}

TEST_F(SceneNamesTest, ObjectsKeptAcrossALoadAreFoundInTheNewScene) {
  c->transform().set_parent(nullptr);
  c->keep_across_loads();
  eng::Object* fresh = nullptr;
  h.load([&](eng::Scene& s) { fresh = &s.create("Btn"); }, "Next");
  // The survivor joined first; the old scene's objects are gone from the look-up.
  EXPECT_EQ(scene().find("Btn"), c);
  c->set_active(false);
  EXPECT_EQ(scene().find("Btn"), fresh);
  EXPECT_EQ(scene().find_any("Other"), nullptr);
  // Renamed in its new scene, it is looked up there.
  c->set_active(true);
  c->set_name("Kept");
  EXPECT_EQ(scene().find("Kept"), c);
  EXPECT_EQ(scene().find("Btn"), fresh);
}

}  // namespace
