// Build plans made apart from their build (on another thread, kept for a second build): the
// same objects as the document read at once, and a broken file's fault named where the file
// puts it, before or after the faults only the build can find.
#include <thread>

#include "CoreFixture.hpp"
#include "platform/core/CompactJson.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/ScenePlan.hpp"

namespace qr::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ScenePlans : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // "Pair": a root whose Recorder's Friend is its child's Recorder.
    SceneObject* root = Scene::CreateDetached("Pair");
    auto* r = static_cast<Recorder*>(root->AttachLoaded(ComponentRegistry::Make("Recorder")));
    SceneObject* child = Scene::CreateDetached("Half");
    child->GetNode().SetParent(&root->GetNode(), false);
    auto* rc = static_cast<Recorder*>(child->AttachLoaded(ComponentRegistry::Make("Recorder")));
    r->Friend = rc;
    r->Target = child;
    rc->Label = "half";
    Templates::Add("Pair", root);
  }
  // The plan of a document, made on a thread of its own as the read ahead makes it.
  static ScenePlan MadeApart(const CompactJson& doc, const std::string& file) {
    ScenePlan plan;
    std::thread([&] { plan = ScenePlan::Make(doc.Root(), file); }).join();
    return plan;
  }
  // The objects written out again, or the message of the failure.
  template <class Build> static std::string Outcome(Build build) {
    try {
      std::vector<SceneObject*> roots = build();
      std::string written = SceneFile::ToJson(roots).dump();
      for (SceneObject* r : roots) Scene::DeleteDetached(r);
      return written;
    } catch (const FileError& e) {
      return std::string("refused: ") + e.what();
    }
  }
};

// Every kind of entry: full objects with references both ways, copies with changed elements,
// batches with placement and field columns, children below copies.
constexpr const char* Rich = R"({"objects":[
  {"id":1,"name":"head","tag":"Player","layer":3,"pos":[1,2,3],"rot":[0,0.7071068,0,0.7071068],"scale":[2,2,2],
   "components":[{"id":2,"type":"Recorder","fields":{"Label":"h","Friend":8,"Target":5,"Others":[2,null,8],"Number":4}},
                 {"id":3,"type":"Idle","enabled":false,"fields":{"Value":9}}],
   "children":[{"id":4,"name":"hidden","active":false}]},
  {"id":5,"template":"Pair","name":"copy","pos":[0,1,0],
   "set":{"1":{"Label":"changed","Friend":2},"2":{"name":"other half","layer":5,"pos":[4,4,4]}},
   "children":[{"id":9,"name":"below the copy","components":[{"id":10,"type":"Recorder","fields":{"Friend":6}}]}]},
  {"id":11,"name":"field","children":[
    {"id":12,"batch":"Pair","count":3,"pos":[0,0,0, 1,0,0, 2,0,0],"rot":[0,0,0,1, 0,1,0,0, 0,0,1,0],
     "set":{"1":{"Number":[7,8,9],"Label":{"values":["p","q"],"index":[1,0,1]},"Target":{"all":11}}}},
    {"id":24,"batch":"Pair","count":16,"pos":{"f32":"AAAAAAAAgD8AAABAAABAQAAAgEAAAKBAAADAQAAA4EAAAABBAAAQQQAAIEEAADBBAABAQQAAUEEAAGBBAABwQQAAgEEAAIhBAACQQQAAmEEAAKBBAACoQQAAsEEAALhBAADAQQAAyEEAANBBAADYQQAA4EEAAOhBAADwQQAA+EEAAABCAAAEQgAACEIAAAxCAAAQQgAAFEIAABhCAAAcQgAAIEIAACRCAAAoQgAALEIAADBCAAA0QgAAOEIAADxC"}}]}
]})";

TEST_F(ScenePlans, APlanMadeApartBuildsWhatTheDocumentBuilds) {
  const CompactJson doc = JsonText::ParseCompact(Rich, "rich.json");
  const std::string direct = Outcome([&] { return SceneFile::FromDoc(doc.Root(), "rich.json"); });
  ASSERT_THAT(direct, Not(HasSubstr("refused"))) << direct;
  const ScenePlan plan = MadeApart(doc, "rich.json");
  EXPECT_FALSE(plan.Broken());
  EXPECT_EQ(Outcome([&] { return SceneFile::FromPlan(plan, "rich.json"); }), direct);
  EXPECT_EQ(Outcome([&] { return SceneFile::FromPlan(plan, "rich.json"); }), direct) << "a plan serves more than one build";
  // Names are looked up once each, however often they are used.
  EXPECT_EQ(plan.Classes.size(), 2u);
  EXPECT_EQ(plan.Templates.size(), 1u);
}

TEST_F(ScenePlans, FaultsAreNamedInTheFilesOrderWhoeverFindsThem) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;  // nullptr: builds
  };
  const Case cases[] = {
      // Found by the plan.
      {"a property of the wrong kind", R"({"objects":[{"id":1,"name":5}]})", "/objects/0/name: expected a text"},
      {"switched on by a number", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle","enabled":1}]}]})",
       "/objects/0/components/0/enabled: expected true or false"},
      {"fields that are no object", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle","fields":[]}]}]})",
       "/objects/0/components/0/fields: expected an object of fields"},
      {"children that are no list", R"({"objects":[{"id":1,"children":{}}]})", "/objects/0/children: expected a list"},
      {"a set key that is no number", R"({"objects":[{"id":1,"template":"Pair","set":{"one":{}}}]})",
       "/objects/0/set/one: expected an element number of the template"},
      {"a batch column of text", R"({"objects":[{"batch":"Pair","count":1,"rot":"x"}]})",
       "/objects/0/rot: expected a list of numbers"},
      {"an entry that is no object", R"({"objects":[{"id":1,"children":[{"id":2},7]}]})",
       "/objects/0/children/1: expected an object"},
      // Found by the build, before a fault the plan found further on.
      {"an id used twice, then a property of the wrong kind", R"({"objects":[{"id":1},{"id":1,"name":5}]})",
       "/objects/1: id 1 is used twice"},
      {"a batch over an id used before, then a property of the wrong kind",
       R"({"objects":[{"id":6,"name":"before"},{"id":1,"batch":"Pair","count":2},{"id":20,"name":5}]})", "/objects/1: id 6 is used twice"},
      {"a property of the wrong kind, then an id used twice", R"({"objects":[{"id":1,"name":5},{"id":1}]})",
       "/objects/0/name: expected a text"},
      {"an unknown class before its own fault", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Nope","enabled":1}]}]})",
       "/objects/0/components/0/type: unknown component class \"Nope\""},
      {"a missing template before a broken count", R"({"objects":[{"batch":"NoSuchThing","count":-1}]})",
       "/objects/0/batch: template \"NoSuchThing\" cannot be used"},
      {"a set element past the template before a property of the wrong kind",
       R"({"objects":[{"id":1,"template":"Pair","set":{"9":{}}},{"id":9,"tag":1}]})", "/objects/0/set/9: the template has no element 9"},
      {"the layer of a copy's element", R"({"objects":[{"id":1,"template":"Pair","set":{"2":{"layer":32}}}]})",
       "/objects/0/set/2/layer: layer must be 0..31"},
      {"a component field of the wrong kind", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle","fields":{"Value":"x"}}]},{"id":3,"name":5}]})",
       "/objects/0/components/0/fields/Value: expected a whole number"},
      // Found by neither.
      {"a copy's element made another kind", R"({"objects":[{"id":1,"template":"Pair","set":{"2":{"active":false}}}]})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CompactJson doc = JsonText::ParseCompact(c.text, "case.json");
    const std::string direct = Outcome([&] { return SceneFile::FromDoc(doc.Root(), "case.json"); });
    if (c.message) EXPECT_THAT(direct, HasSubstr(std::string("refused: case.json at ") + c.message));
    else EXPECT_THAT(direct, Not(HasSubstr("refused"))) << direct;
    const ScenePlan plan = MadeApart(doc, "case.json");
    EXPECT_EQ(Outcome([&] { return SceneFile::FromPlan(plan, "case.json"); }), direct);
  }
}

}  // namespace
}  // namespace qr::test
