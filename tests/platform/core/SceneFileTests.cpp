/*
 * Checks that trees of scene objects survive being copied, written as JSON and read back, and that
 * faulty JSON is refused with a message naming the place. The tests build trees outside the scene,
 * register one as a template, make copies from a recorded plan or from template and batch entries
 * in JSON, then follow the copies' references to see where they point. Templates, component
 * classes and scenes are reached through static calls, so a class must be registered and a
 * template added before text naming them is read. Trees that stay outside the scene are deleted by
 * the test that got them. The last tests load whole scenes frame by frame and read a plain record.
 */
#include "CoreFixture.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneManager.hpp"

namespace qr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using nlohmann::json;

class SceneFiles : public CoreTest {
 protected:
  // The folder carries the process id, so test processes running side by side do not overwrite
  // each other's files. Within one process the same name gives the same path, and a later write
  // replaces the earlier file.
  std::string TempPath(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("qr-core-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }
  // A template "Pair": root with a Recorder whose Friend is the child's Recorder.
  SceneObject* MakePairTemplate() {
    // The tree has four elements, numbered in the order object, its components, its children: 0
    // the root, 1 its Recorder, 2 the child, 3 the child's Recorder. The keys "1" and "3" in the
    // JSON below are these numbers, and a copy with an id takes four ids in a row. Adding a
    // component or child here shifts them.
    SceneObject* root = Scene::CreateDetached("Pair");
    auto* r = root->AttachLoaded(ComponentRegistry::Make("Recorder"));
    SceneObject* child = Scene::CreateDetached("Half");
    child->GetNode().SetParent(&root->GetNode(), false);
    auto* rc = child->AttachLoaded(ComponentRegistry::Make("Recorder"));
    // Friend and Target both point inside the tree, so a correct copy must point them at its own
    // child and not at the template's.
    static_cast<Recorder*>(r)->Friend = static_cast<Recorder*>(rc);
    static_cast<Recorder*>(r)->Target = child;
    static_cast<Recorder*>(rc)->Label = "half";
    Templates::Add("Pair", root);
    return root;
  }
};

TEST_F(SceneFiles, CopyRemapsReferencesIntoTheCopy) {
  SceneObject* tmpl = MakePairTemplate();
  SceneObject* outside = Scene::CreateObject("outside");
  // A list with a single null entry, so that copying also passes through a reference to nothing.
  static_cast<Recorder*>(tmpl->Components()[0].get())->Others = {nullptr};
  SceneObject* a = Scene::Instantiate(*tmpl);
  // glm's quaternion constructor takes w first, so this is no rotation at all.
  SceneObject* b = Scene::Instantiate(*tmpl, {1, 2, 3}, glm::quat(1, 0, 0, 0));
  auto* ra = a->GetComponent<Recorder>();
  auto* rb = b->GetComponent<Recorder>();
  EXPECT_EQ(ra->Friend, a->GetNode().Child(0)->Object()->GetComponent<Recorder>());
  EXPECT_EQ(ra->Target, a->GetNode().Child(0)->Object());
  // If references were copied as they stand, both copies would share the template child's Recorder
  // and this would fail.
  EXPECT_NE(ra->Friend, rb->Friend);
  EXPECT_EQ(ra->Friend->Label, "half");
  EXPECT_EQ(b->GetNode().Position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(b->TemplateName(), "Pair");
  // A copy of a live object keeps references that point outside it.
  ra->Target = outside;
  // The source is now a live object and not the template. Its Friend lies inside the copied tree
  // and moves to the new child, while Target lies outside and must stay as it is.
  SceneObject* c = Scene::Instantiate(*a);
  EXPECT_EQ(c->GetComponent<Recorder>()->Target, outside);
  EXPECT_EQ(c->GetComponent<Recorder>()->Friend, c->GetNode().Child(0)->Object()->GetComponent<Recorder>());
}

// A class that copies of recorded trees copy whole: values, a text and a list of its own, and
// references into the copied tree and out of it.
class Whole : public Component {
  QR_COMPONENT(Whole)
 public:
  // Asks for copies made in one go instead of field by field. The test below sees it in the plan,
  // whose Copy entry is set for this class.
  static constexpr bool CopiedWhole = true;
  int Number = 0;
  std::string Text;
  std::vector<int> List;
  Recorder* Friend = nullptr;
  SceneObject* Target = nullptr;
  Node* Place = nullptr;
  SceneObject* Away = nullptr;
  void Fields(FieldVisitor& v) override {
    v.Field("Number", Number);
    v.Field("Text", Text);
    v.Field("List", List);
    v.Field("Friend", Friend);
    v.Field("Target", Target);
    v.Field("Place", Place);
    v.Field("Away", Away);
  }
};
// The same with references in a list, which a copy made whole could not point into itself:
// its copies read the recording.
class WholeWithList : public Whole {
  QR_COMPONENT(WholeWithList)
 public:
  // The flag is the same as in the base, so the list of references is the only thing that can turn
  // the whole copy off.
  static constexpr bool CopiedWhole = true;
  std::vector<Recorder*> Others;
  void Fields(FieldVisitor& v) override {
    // The base's fields are visited as well, so the same checks on Number, Friend and the rest
    // hold for both classes.
    Whole::Fields(v);
    v.Field("Others", Others);
  }
};

TEST_F(SceneFiles, CopiesMadeWholePointIntoThemselvesAndShareNothing) {
  // Make finds a class by its name, so both have to be registered before the loop asks for them.
  ComponentRegistry::Register<Whole>();
  ComponentRegistry::Register<WholeWithList>();
  SceneObject* away = Scene::CreateObject("away");
  for (const char* type : {"Whole", "WholeWithList"}) {
    SCOPED_TRACE(type);
    SceneObject* root = Scene::CreateDetached("T");
    auto* w = static_cast<Whole*>(root->AttachLoaded(ComponentRegistry::Make(type)));
    // Switched off before the recording, so that the copies show whether the enabled state is
    // carried over too.
    w->SetEnabled(false);
    SceneObject* child = Scene::CreateDetached("child");
    child->GetNode().SetParent(&root->GetNode(), false);
    auto* friendOf = static_cast<Recorder*>(child->AttachLoaded(ComponentRegistry::Make("Recorder")));
    w->Number = 7;
    // Long enough to need memory of its own, so a copy that shared the original's buffer would
    // show up once one of them is changed.
    w->Text = "a text longer than a short string's room";
    w->List = {1, 2, 3};
    w->Friend = friendOf;
    w->Target = child;
    w->Place = &root->GetNode();
    // The only reference that leaves the tree: copies must keep it unchanged, while Friend, Target
    // and Place move to their own tree.
    w->Away = away;
    if (auto* l = w->As<WholeWithList>()) l->Others = {friendOf, nullptr};
    std::shared_ptr<CopyPlan> plan = ObjectCopier::Record(*root);
    // References in a list leave the class to the recording.
    EXPECT_EQ(plan->Components[0].Copy != nullptr, std::string(type) == "Whole");
    // Both come from one plan before either is changed, so a later difference between them can
    // only come from the change.
    SceneObject* copies[] = {ObjectCopier::Make(*plan), ObjectCopier::Make(*plan)};
    for (SceneObject* copy : copies) {
      auto* c = copy->GetComponent<Whole>();
      ASSERT_NE(c, nullptr);
      // GetComponent<Whole> also finds the derived class, so the name is what proves that a
      // WholeWithList was not cut down to its base.
      EXPECT_STREQ(c->TypeName(), type);
      EXPECT_FALSE(c->Enabled());
      EXPECT_EQ(c->Object(), copy);
      EXPECT_EQ(c->Number, 7);
      EXPECT_EQ(c->Text, w->Text);
      EXPECT_EQ(c->List, w->List);
      SceneObject* own = copy->GetNode().Child(0)->Object();
      EXPECT_EQ(c->Friend, own->GetComponent<Recorder>());
      EXPECT_EQ(c->Target, own);
      EXPECT_EQ(c->Place, &copy->GetNode());
      EXPECT_EQ(c->Away, away);
      if (auto* l = c->As<WholeWithList>()) {
        // The null must keep its place in the list: entry 0 is the copy's own Recorder, entry 1
        // stays empty.
        EXPECT_EQ(l->Others, (std::vector<Recorder*>{own->GetComponent<Recorder>(), nullptr}));
      }
    }
    // A change to one copy reaches neither the other nor the original, nor copies made later.
    auto* first = copies[0]->GetComponent<Whole>();
    first->List.push_back(4);
    first->Text = "changed";
    first->Number = 8;
    // Made after the first copy was changed, which shows that the change did not reach the values
    // held in the plan either.
    SceneObject* later = ObjectCopier::Make(*plan);
    for (SceneObject* o : {copies[1], later}) {
      EXPECT_EQ(o->GetComponent<Whole>()->List, (std::vector<int>{1, 2, 3}));
      EXPECT_EQ(o->GetComponent<Whole>()->Number, 7);
    }
    EXPECT_EQ(w->List, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(w->Text, "a text longer than a short string's room");
    // In the scene, a copy made whole wakes and is switched on like any other.
    Scene::AddToScene(later, nullptr, true);
    // The copy was recorded switched off, so being in the scene is not enough to make it active.
    later->GetComponent<Whole>()->SetEnabled(true);
    EXPECT_TRUE(later->GetComponent<Whole>()->IsActiveAndEnabled());
    // The later copy is not among these, since it was handed to the scene above.
    for (SceneObject* o : copies) Scene::DeleteDetached(o);
    Scene::DeleteDetached(root);
  }
}

// A batch's copies of a class copied whole take their references from the columns, each its own.
TEST_F(SceneFiles, BatchCopiesMadeWholeTakeTheirColumnsReferences) {
  ComponentRegistry::Register<Whole>();
  SceneObject* root = Scene::CreateDetached("W");
  auto* w = static_cast<Whole*>(root->AttachLoaded(ComponentRegistry::Make("Whole")));
  SceneObject* child = Scene::CreateDetached("child");
  child->GetNode().SetParent(&root->GetNode(), false);
  child->AttachLoaded(ComponentRegistry::Make("Recorder"));
  // Friend stays null in the template, so a right value in a copy can only have come from the
  // column.
  w->Target = child;
  Templates::Add("W", root);
  // A copy of W has four elements, so six copies from id 1 take the ids 1 to 24, clear of 100 to
  // 103. Friend has one id for each copy, while Number gives 5 to all of them.
  const std::string text = R"({"objects":[{"id":100,"name":"a","components":[{"id":101,"type":"Recorder"}]},
    {"id":102,"name":"b","components":[{"id":103,"type":"Recorder"}]},
    {"id":1,"batch":"W","count":6,"set":{"1":{"Friend":[101,103,101,103,101,101],"Number":{"all":5}}}}]})";
  std::vector<SceneObject*> roots = SceneFile::FromJson(json::parse(text), "whole.json");
  // A batch adds one root for each copy, after the two plain objects: 2 + 6 = 8, and copy i is at
  // roots[2 + i].
  ASSERT_EQ(roots.size(), 8u);
  // The Friend column as positions among the roots: 101 belongs to roots[0] and 103 to roots[1],
  // so 101,103,101,103,101,101 becomes 0,1,0,1,0,0.
  const int friends[] = {0, 1, 0, 1, 0, 0};
  for (std::size_t i = 0; i < 6; ++i) {
    auto* c = roots[2 + i]->GetComponent<Whole>();
    EXPECT_EQ(c->Friend, roots[static_cast<std::size_t>(friends[i])]->GetComponent<Recorder>()) << i;
    EXPECT_EQ(c->Target, roots[2 + i]->GetNode().Child(0)->Object()) << i;
    EXPECT_EQ(c->Number, 5);
  }
  for (SceneObject* r : roots) Scene::DeleteDetached(r);
}

TEST_F(SceneFiles, CopiesMadeDuringPlayAwakeAtOnceAndStartNextFrame) {
  SceneObject* tmpl = MakePairTemplate();
  // Throws away what building the template may have recorded, so that only the copy's own calls
  // are compared.
  Take();
  Scene::Instantiate(*tmpl);
  // The root's component is awake and enabled before the child's Awake runs. No Start may show up
  // until a frame has passed.
  EXPECT_THAT(Take(), ElementsAre("r:Awake", "r:OnEnable", "half:Awake", "half:OnEnable"));
  Frame();
  // Start runs for the whole copy before the first Update, and both happen in the same frame.
  EXPECT_THAT(Take(), ElementsAre("r:Start", "half:Start", "r:Update", "half:Update"));
}

TEST_F(SceneFiles, RoundTripKeepsObjectsFieldsAndReferences) {
  MakePairTemplate();
  SceneObject* root = Scene::CreateDetached("Root");
  root->SetTag("Tractor");
  root->SetLayer(3);
  root->GetNode().SetLocalPosition({0.2f, 1, -3});
  root->GetNode().SetLocalEulerAngles({0, 90, 0});
  auto* idle = static_cast<Idle*>(root->AttachLoaded(ComponentRegistry::Make("Idle")));
  idle->Value = 7;
  idle->Offset = {1, 2, 3};
  // Made from the plan and not with Instantiate, so the copy stays outside the scene and can be
  // hung under the detached root.
  SceneObject* pair = ObjectCopier::Make(*Templates::PlanFor(*Templates::Get("Pair")));
  pair->GetNode().SetParent(&root->GetNode(), false);
  pair->GetNode().SetLocalPosition({5, 0, 0});
  auto* pr = pair->GetComponent<Recorder>();
  pr->Number = 42;
  // Two references into the copy itself around a null, so order, empty entries and a reference to
  // the owner are all tested at once.
  pr->Others = {pr->Friend, nullptr, pr};
  SceneObject* off = Scene::CreateDetached("Off");
  off->SetActive(false);
  off->GetNode().SetParent(&root->GetNode(), false);

  std::string path = TempPath("round.json");
  SceneFile::Write(path, {root});
  json doc = json::parse(*FileSystem::ReadText(path));
  // The copy is stored as the template's name plus what differs.
  const json& stored = doc["objects"][0]["children"][0];
  EXPECT_EQ(stored["template"], "Pair");
  EXPECT_FALSE(stored.contains("components"));
  // Element 1 is the root's Recorder. Number differs from the template and is stored, while Label
  // still equals it and is left out.
  EXPECT_EQ(stored["set"]["1"]["Number"], 42);
  EXPECT_FALSE(stored["set"]["1"].contains("Label"));
  // The originals go before the file is read, so nothing checked below can still point at them.
  Scene::DeleteDetached(root);

  std::vector<SceneObject*> back = SceneFile::Read(path);
  ASSERT_EQ(back.size(), 1u);
  SceneObject* r = back[0];
  EXPECT_EQ(r->Tag(), "Tractor");
  EXPECT_EQ(r->Layer(), 3);
  EXPECT_FLOAT_EQ(r->GetNode().LocalPosition().x, 0.2f);
  // Unlike the position, the angle is allowed to be off by a thousandth of a degree after the
  // round trip.
  EXPECT_NEAR(r->GetNode().LocalEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(r->GetComponent<Idle>()->Value, 7);
  EXPECT_EQ(r->GetComponent<Idle>()->Offset, glm::vec3(1, 2, 3));
  SceneObject* p2 = r->GetNode().Child(0)->Object();
  auto* r2 = p2->GetComponent<Recorder>();
  EXPECT_EQ(r2->Number, 42);
  EXPECT_EQ(r2->Friend, p2->GetNode().Child(0)->Object()->GetComponent<Recorder>());
  EXPECT_THAT(r2->Others, ElementsAre(r2->Friend, nullptr, r2));
  // Child 0 is the copy of the template and child 1 is the object switched off, in the order they
  // were attached.
  EXPECT_EQ(p2->GetNode().LocalPosition(), glm::vec3(5, 0, 0));
  EXPECT_FALSE(r->GetNode().Child(1)->Object()->ActiveSelf());
  for (SceneObject* o : back) Scene::DeleteDetached(o);
}

TEST_F(SceneFiles, RunsOfCopiesStoreAsColumnsAndReadBack) {
  MakePairTemplate();
  SceneObject* root = Scene::CreateDetached("Field");
  SceneObject* tmpl = Templates::Get("Pair");
  const int n = 20;
  for (int i = 0; i < n; ++i) {
    SceneObject* c = ObjectCopier::Make(*Templates::PlanFor(*tmpl));
    c->GetNode().SetParent(&root->GetNode(), false);
    c->GetNode().SetLocalPosition({i * 0.2f, -0.5f, 3});
    // Copies 0, 3, 6 and so on up to 18 get their own number, the others keep 0. The values vary
    // too much for one shared value, so the column needs an entry for each copy.
    if (i % 3 == 0) c->GetComponent<Recorder>()->Number = i;
    c->GetComponent<Recorder>()->Label = "moved";
    c->GetNode().Child(0)->Object()->GetComponent<Recorder>()->Label = i % 2 ? "odd" : "even";
  }
  // A copy with a renamed root cannot join the columns and is stored on its own.
  SceneObject* odd = ObjectCopier::Make(*Templates::PlanFor(*tmpl));
  odd->SetName("Odd");
  odd->GetNode().SetParent(&root->GetNode(), false);
  json doc = SceneFile::ToJson({root});
  const json& kids = doc["objects"][0]["children"];
  // Twenty-one children come down to two entries: one batch for the twenty alike in shape and one
  // for the renamed copy.
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]["batch"], "Pair");
  EXPECT_EQ(kids[0]["count"], n);
  EXPECT_EQ(kids[0]["set"]["1"]["Number"].size(), static_cast<std::size_t>(n));
  // A value shared by every copy is stored once; a few shared texts by number.
  EXPECT_EQ(kids[0]["set"]["1"]["Label"]["all"], "moved");
  // The texts stand in the order they are first met: copy 0 has "even" and copy 1 has "odd", so
  // copy 5 is stored as a 1.
  EXPECT_EQ(kids[0]["set"]["3"]["Label"]["values"], json::array({"even", "odd"}));
  EXPECT_EQ(kids[1]["template"], "Pair");
  Scene::DeleteDetached(root);

  auto back = SceneFile::FromJson(doc, "mem.json");
  ASSERT_EQ(back[0]->GetNode().ChildCount(), static_cast<std::size_t>(n + 1));
  for (int i = 0; i < n; ++i) {
    SceneObject* c = back[0]->GetNode().Child(static_cast<std::size_t>(i))->Object();
    EXPECT_FLOAT_EQ(c->GetNode().LocalPosition().x, i * 0.2f);
    auto* r = c->GetComponent<Recorder>();
    EXPECT_EQ(r->Number, i % 3 == 0 ? i : 0);
    EXPECT_EQ(r->Friend, c->GetNode().Child(0)->Object()->GetComponent<Recorder>());
    EXPECT_EQ(r->Label, "moved");
    EXPECT_EQ(r->Friend->Label, i % 2 ? "odd" : "even");
  }
  // The renamed copy must still come last, at index 20 after the twenty from the batch, so
  // batching may not reorder children.
  EXPECT_EQ(back[0]->GetNode().Child(static_cast<std::size_t>(n))->Object()->Name(), "Odd");
  for (SceneObject* o : back) Scene::DeleteDetached(o);
}

TEST_F(SceneFiles, MissingFieldsKeepDefaults) {
  // Both the empty "fields" and the absent tag are valid input: what the text leaves out keeps the
  // value a new object has.
  json doc = json::parse(R"({"objects":[{"id":1,"name":"a","components":[{"id":2,"type":"Idle","fields":{}}]}]})");
  auto roots = SceneFile::FromJson(doc, "mem.json");
  auto* idle = roots[0]->GetComponent<Idle>();
  EXPECT_EQ(idle->Value, 0);
  EXPECT_EQ(roots[0]->Tag(), "Untagged");
  for (SceneObject* o : roots) Scene::DeleteDetached(o);
}

// Label names the test case, Text is the content of the file and Message is a part of the error
// that must appear.
struct BrokenCase {
  const char* Label;
  const char* Text;
  const char* Message;
};

// Builds on the fixture above to have its temporary paths and the Pair template, and adds the
// broken text as a parameter.
class BrokenFiles : public SceneFiles, public ::testing::WithParamInterface<BrokenCase> {};

// A batch's field columns in each form the writer uses, and the forms that are not columns.
TEST_F(SceneFiles, BatchColumnsGiveEachCopyItsValue) {
  struct Case {
    const char* label;   // the column of the root's Recorder's Label, three copies
    const char* expect;  // the labels read, or the message
  };
  // With "values" and "index", a copy takes the value its index points at: [1,0,1] into p,q gives
  // q p q. The broken ones have two values for three copies, an index of 1 or -1 where there is
  // just one value, or no index at all. In the last one the column is well formed and the entries
  // are of the wrong kind.
  const Case cases[] = {
      {R"(["a","b","c"])", "a b c"},
      {R"({"all":"x"})", "x x x"},
      {R"({"values":["p","q"],"index":[1,0,1]})", "q p q"},
      {R"(["a","b"])", "/objects/0/set/1/Label: expected a column with a value for every copy"},
      {R"({"values":["p"],"index":[0,1,0]})", "/objects/0/set/1/Label: expected a column with a value for every copy"},
      {R"({"values":["p"],"index":[0,-1,0]})", "/objects/0/set/1/Label: expected a column with a value for every copy"},
      {R"({"values":["p"]})", "/objects/0/set/1/Label: expected a column with a value for every copy"},
      {R"("x")", "/objects/0/set/1/Label: expected a column with a value for every copy"},
      {R"([1,2,3])", "/objects/0/set/1/Label: expected a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The loop adds Pair again in each round, so the template of the round before has to go first.
    Templates::Clear();
    MakePairTemplate();
    const std::string text = std::string(R"({"objects":[{"id":1,"batch":"Pair","count":3,"set":{"1":{"Number":[7,8,9],"Label":)") +
                             c.label + "}}}]}";
    try {
      std::vector<SceneObject*> roots = SceneFile::FromJson(json::parse(text), "batch.json");
      std::string labels;
      for (std::size_t i = 0; i < roots.size(); ++i) {
        auto* r = roots[i]->GetComponent<Recorder>();
        labels += (i ? " " : "") + r->Label;
        // The Number column next to Label is always sound, so copy 0 must read 7, copy 1 must read
        // 8 and copy 2 must read 9.
        EXPECT_EQ(r->Number, 7 + static_cast<int>(i));
        EXPECT_EQ(r->Friend, roots[i]->GetNode().Child(0)->Object()->GetComponent<Recorder>());
      }
      for (SceneObject* r : roots) Scene::DeleteDetached(r);
      // One expected text serves both outcomes. A broken column that was read all the same fails
      // here, as its labels are compared with an error message, and a good column that throws
      // fails in the handler.
      EXPECT_EQ(labels, c.expect);
    } catch (const FileError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.expect));
    }
  }
}

// Copies of a batch that its columns give the same values are made from a recording of the
// first of them: they must come out as the same copies written one by one, each with references
// of its own (into itself, and to the file's objects), in a batch and in a later batch alike.
TEST_F(SceneFiles, BatchCopiesOfOneKindComeOutAsWrittenOneByOne) {
  // List writes a value for each copy, All writes one value for the whole batch, and Indexed
  // writes the distinct values and a number for each copy.
  enum class Form { List, All, Indexed };
  struct Column {
    int element;  // 1: the root's Recorder, 3: the child's
    const char* name;
    Form form;
    std::vector<std::string> values;  // per copy: six in the first batch, four in the second
  };
  const std::vector<std::string> pq = {"\"p\"", "\"q\"", "\"p\"", "\"q\"", "\"q\"", "\"p\"", "\"q\"", "\"p\"", "\"p\"", "\"q\""};
  // Together with pq this gives two kinds in the first batch: p with 3 for copies 0, 2 and 5, and
  // q with 4 for copies 1, 3 and 4. The second batch meets both again and adds two new ones, p
  // with 4 and q with 3.
  const std::vector<std::string> numbers = {"3", "4", "3", "4", "4", "3", "4", "3", "4", "3"};
  // Id 101 is the Recorder of the plain object at the start of the file, outside every copy.
  const std::vector<std::string> outside(10, "101");
  const std::vector<std::string> list(10, "[101,null,101]");
  const std::vector<std::string> c(10, "\"c\"");
  const std::vector<std::pair<const char*, std::vector<Column>>> cases = {
      {"plain values", {{1, "Label", Form::Indexed, pq}, {1, "Number", Form::List, numbers}}},
      {"a reference to the file's object", {{1, "Label", Form::List, pq}, {1, "Friend", Form::All, outside}}},
      {"references in a list", {{1, "Number", Form::List, numbers}, {1, "Others", Form::All, list}, {1, "Friend", Form::List, outside}}},
      {"two elements", {{1, "Number", Form::List, numbers}, {1, "Friend", Form::All, outside}, {3, "Label", Form::All, c}}},
  };
  // The counts must add up to the ten values each column holds, since both batches cut their share
  // out of the same list.
  const std::size_t counts[] = {6, 4};
  auto column = [](const Column& col, std::size_t from, std::size_t n) {
    std::vector<std::string> v(col.values.begin() + static_cast<std::ptrdiff_t>(from),
                               col.values.begin() + static_cast<std::ptrdiff_t>(from + n));
    std::string out;
    // Writes only the first value, so a column in this form must hold the same value for all its
    // copies.
    if (col.form == Form::All) return R"({"all":)" + v[0] + "}";
    if (col.form == Form::List) {
      for (const std::string& x : v) out += (out.empty() ? "[" : ",") + x;
      return out + "]";
    }
    std::vector<std::string> distinct;
    std::string index;
    for (const std::string& x : v) {
      // For p q p q q p the distinct values become p,q and the index 0,1,0,1,1,0. The insert
      // returns the place of the new entry, so the position taken from it stays right even when
      // the vector has moved.
      auto at = std::find(distinct.begin(), distinct.end(), x);
      if (at == distinct.end()) at = distinct.insert(distinct.end(), x);
      index += (index.empty() ? "" : ",") + std::to_string(at - distinct.begin());
    }
    for (const std::string& x : distinct) out += (out.empty() ? "[" : ",") + x;
    return R"({"values":)" + out + R"(],"index":[)" + index + "]}";
  };
  for (const auto& [what, cols] : cases) {
    SCOPED_TRACE(what);
    Templates::Clear();
    MakePairTemplate();
    // Builds the "set" object for both files. The function passed in decides whether a field gets
    // a whole column or the value of one copy, so the two texts cannot drift apart in their
    // fields.
    auto sets = [&](auto value) {
      std::string out;
      for (int element : {1, 3}) {
        std::string fields;
        for (const Column& col : cols)
          if (col.element == element) fields += (fields.empty() ? "\"" : ",\"") + std::string(col.name) + "\":" + value(col);
        // An element without fields is left out entirely, so in the first three cases only element
        // 1 appears.
        if (!fields.empty()) out += (out.empty() ? "\"" : ",\"") + std::to_string(element) + "\":{" + fields + "}";
      }
      return "{" + out + "}";
    };
    const std::string out = R"({"id":100,"name":"out","components":[{"id":101,"type":"Recorder","fields":{"Label":"out"}}]})";
    // Both texts start from the same opening with the plain object, and differ only in how the
    // copies are written.
    std::string batched = R"({"objects":[)" + out, oneByOne = batched;
    std::size_t from = 0;
    for (std::size_t n : counts) {
      // Four ids for each copy: the first batch starts at 1 and the second at 1 + 4 * 6 = 25. The
      // copies written one by one take the same ids, up to 40, which stays clear of 100 and 101.
      const std::int64_t base = 1 + 4 * static_cast<std::int64_t>(from);
      batched += R"(,{"id":)" + std::to_string(base) + R"(,"batch":"Pair","count":)" + std::to_string(n) +
                 R"(,"set":)" + sets([&](const Column& col) { return column(col, from, n); }) + "}";
      for (std::size_t i = 0; i < n; ++i)
        oneByOne += R"(,{"id":)" + std::to_string(base + 4 * static_cast<std::int64_t>(i)) + R"(,"template":"Pair","set":)" +
                    sets([&](const Column& col) { return col.values[from + i]; }) + "}";
      from += n;
    }
    batched += "]}";
    oneByOne += "]}";
    std::vector<SceneObject*> a = SceneFile::FromJson(json::parse(batched), "batched.json");
    std::vector<SceneObject*> b = SceneFile::FromJson(json::parse(oneByOne), "one-by-one.json");
    ASSERT_EQ(a.size(), 11u);
    // Writing both results out again compares every stored value and reference at once, without
    // naming the fields of each case.
    EXPECT_EQ(SceneFile::ToJson(a).dump(), SceneFile::ToJson(b).dump());
    // Copies of one kind share nothing: each points into itself, and a change to one stays there.
    auto* out0 = a[0]->GetComponent<Recorder>();
    for (std::size_t i = 1; i < a.size(); ++i) {
      auto* r = a[i]->GetComponent<Recorder>();
      EXPECT_EQ(r->Target, a[i]->GetNode().Child(0)->Object());
      for (Recorder* o : r->Others) EXPECT_TRUE(o == nullptr || o == out0);
    }
    // Roots 1 and 3 are copies 0 and 2 of the first batch, which have the same values in all four
    // cases. That makes them the pair most likely to share something.
    auto* first = a[1]->GetComponent<Recorder>();
    auto* third = a[3]->GetComponent<Recorder>();
    // Taken before the change, because the length of the list depends on the case.
    const std::size_t others = third->Others.size();
    first->Others.push_back(first);
    first->Label = "changed";
    EXPECT_EQ(third->Others.size(), others);
    EXPECT_NE(third->Label, "changed");
    for (SceneObject* r : a) Scene::DeleteDetached(r);
    for (SceneObject* r : b) Scene::DeleteDetached(r);
  }
}

TEST_P(BrokenFiles, NameTheFileAndThePlace) {
  // Some of the texts copy Pair. Without it they would fail for the missing template and not for
  // the fault they are about.
  MakePairTemplate();
  std::string path = TempPath("broken.json");
  ASSERT_TRUE(FileSystem::WriteTextAtomic(path, GetParam().Text));
  try {
    SceneFile::Read(path);
    // Reached only when the read went through, which for these texts is itself the failure.
    FAIL() << "no error for " << GetParam().Label;
  } catch (const FileError& e) {
    EXPECT_THAT(e.what(), HasSubstr(path));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().Message));
  }
}

// Three numbers of position belong to a copy, so the huge count times 3 is 2^65 + 1, which wraps
// to 1 in 64 bits and would match the single number given. The 600000 copies of two objects make
// 1200000, over the 1048576 allowed. Ids are counted by element: two copies of Pair need 8, and
// one copy from 8388607 would end at 8388610, past 8388608. The number 1e309 is beyond what a
// double can hold.
INSTANTIATE_TEST_SUITE_P(
    Core, BrokenFiles,
    ::testing::Values(
        BrokenCase{"truncated", R"({"objects":[{"id":1,)", "not valid JSON"},
        BrokenCase{"no objects", R"({"things":[]})", "/objects"},
        BrokenCase{"unknown class", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Nope"}]}]})",
                   "/objects/0/components/0/type: unknown component class \"Nope\""},
        BrokenCase{"dangling", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Recorder","fields":{"Friend":9}}]}]})",
                   "/objects/0/components/0/fields/Friend: dangling reference to id 9"},
        BrokenCase{"wrong class", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle"},{"id":3,"type":"Recorder","fields":{"Friend":2}}]}]})",
                   "is a Idle, not the class expected"},
        BrokenCase{"wrong kind", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle","fields":{"Value":"x"}}]}]})",
                   "/objects/0/components/0/fields/Value: expected a whole number"},
        BrokenCase{"bad list element", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Recorder","fields":{"Others":[null,"x"]}}]}]})",
                   "/objects/0/components/0/fields/Others/1"},
        BrokenCase{"twice the id", R"({"objects":[{"id":1},{"id":1}]})", "id 1 is used twice"},
        BrokenCase{"component id used twice", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle"},{"id":2,"type":"Idle"}]}]})",
                   "/objects/0/components/1: id 2 is used twice"},
        BrokenCase{"large component id", R"({"objects":[{"id":1,"components":[{"id":8388609,"type":"Idle"}]}]})",
                   "/objects/0/components/0/id: id 8388609 is too large"},
        BrokenCase{"missing template", R"({"objects":[{"id":1,"template":"NoSuchThing"}]})", "/objects/0/template"},
        BrokenCase{"bad layer", R"({"objects":[{"id":1,"layer":40}]})", "layer must be 0..31"},
        BrokenCase{"short column", R"({"objects":[{"id":1,"batch":"Pair","count":2,"pos":[0,0,0]}]})",
                   "/objects/0/pos: expected 6 numbers"},
        // Sizes from the file are bounded before anything is made or read.
        BrokenCase{"count that wraps the column size", R"({"objects":[{"batch":"Pair","count":12297829382473034411,"pos":[1]}]})",
                   "/objects/0/count: count 12297829382473034411 is more than a level can hold"},
        BrokenCase{"count without columns", R"({"objects":[{"batch":"Pair","count":100000000000}]})",
                   "/objects/0/count: count 100000000000 is more than a level can hold"},
        BrokenCase{"copies past what a level holds", R"({"objects":[{"batch":"Pair","count":600000}]})",
                   "/objects/0/count: more objects than a level can hold (at most 1048576 in a file)"},
        BrokenCase{"short binary column", R"({"objects":[{"batch":"Pair","count":2,"pos":{"f32":"AACAPw=="}}]})",
                   "/objects/0/pos: expected 6 numbers"},
        BrokenCase{"ids past the end", R"({"objects":[{"id":9223372036854775807,"batch":"Pair","count":2}]})",
                   "/objects/0/id: ids from 9223372036854775807 for 8 elements go past 8388608"},
        BrokenCase{"copy ids past the end", R"({"objects":[{"id":8388607,"template":"Pair"}]})",
                   "/objects/0/id: ids from 8388607 for 4 elements go past"},
        BrokenCase{"large id", R"({"objects":[{"id":8388609}]})", "/objects/0/id: id 8388609 is too large"},
        BrokenCase{"whole number above its range", R"({"objects":[{"id":1,"components":[{"id":2,"type":"Idle","fields":{"Value":18446744073709551615}}]}]})",
                   "/objects/0/components/0/fields/Value: number out of range"},
        BrokenCase{"number overflow", R"({"objects":[{"id":1,"pos":[1e309,0,0]}]})",
                   "at line 1, column 28: the number 1e309 is out of range"},
        BrokenCase{"not an object", R"([1])", "at /: expected a JSON object"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "short column"
      // becomes short_column. A new label must be unique and may hold no other punctuation.
      std::string s = info.param.Label;
      for (char& ch : s)
        if (ch == ' ') ch = '_';
      return s;
    });

// Objects as deep as the bound load; one level more, counting the template's own levels,
// names the place; nesting beyond any parse is refused by the text's bound.
TEST_F(SceneFiles, NestingIsBoundedWithAClearMessage) {
  // Puts the leaf at the given depth inside depth - 1 plain objects: a depth of 3 gives two
  // wrappers with the leaf as the third level.
  auto chain = [](std::size_t depth, const std::string& leaf) {
    std::string text = R"({"objects":[)";
    for (std::size_t i = 1; i < depth; ++i) text += R"({"name":"n","children":[)";
    text += leaf;
    for (std::size_t i = 1; i < depth; ++i) text += "]}";
    return text + "]}";
  };
  MakePairTemplate();  // two levels deep
  // Each level adds an array and an object to the text, so 100 levels nest 201 deep with the outer
  // object. That is below the text's bound of 256, which leaves the bound on objects to decide
  // here and at 101 levels.
  auto roots = SceneFile::FromJson(json::parse(chain(SceneFile::MaxNesting, R"({"name":"leaf"})")), "deep.json");
  ASSERT_EQ(roots.size(), 1u);
  Scene::DeleteDetached(roots[0]);
  struct Case {
    std::string Text;
    const char* Says;
  } cases[] = {
      {chain(SceneFile::MaxNesting + 1, R"({"name":"leaf"})"), "objects nested deeper than 100 levels"},
      {chain(SceneFile::MaxNesting, R"({"template":"Pair"})"), "objects nested deeper than 100 levels"},
      {chain(SceneFile::MaxNesting, R"({"batch":"Pair","count":1})"), "objects nested deeper than 100 levels"},
      {chain(10000, R"({"name":"leaf"})"), "nested deeper than 256 levels"},
  };
  // These go through a file and not through json::parse, so that the reader's own bound on the
  // text is tested and the message can name the path.
  std::string path = TempPath("deep.json");
  for (const Case& c : cases) {
    ASSERT_TRUE(FileSystem::WriteTextAtomic(path, c.Text));
    try {
      SceneFile::Read(path);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
      EXPECT_THAT(e.what(), HasSubstr(c.Says));
    }
  }
}

// Template files that copy themselves, directly or through each other.
TEST_F(SceneFiles, TemplateCyclesAreRefusedNamingTheTemplates) {
  auto dir = std::filesystem::path(TempPath("templates"));
  std::filesystem::create_directories(dir);
  auto put = [&](const std::string& name, const std::string& text) {
    ASSERT_TRUE(FileSystem::WriteTextAtomic((dir / (name + ".json")).string(), text));
  };
  // Loop reaches itself directly. Ping reaches Pong as a template and Pong reaches Ping as a
  // batch, so both ways of naming a template are followed.
  put("Loop", R"({"objects":[{"id":1,"name":"loop","children":[{"id":2,"template":"Loop"}]}]})");
  put("Ping", R"({"objects":[{"id":1,"name":"ping","children":[{"id":2,"template":"Pong"}]}]})");
  put("Pong", R"({"objects":[{"id":1,"name":"pong","children":[{"batch":"Ping","count":2}]}]})");
  put("Fine", R"({"objects":[{"id":1,"name":"fine"}]})");
  Templates::SetFolder(dir.string());
  // The message names the file whose entry closes the circle: reading Ping opens Pong, and it is
  // Pong's batch that asks for Ping again. Fine comes first there to have a good template loaded
  // before the failure.
  struct Case {
    const char* Scene;
    const char* Says;
  } cases[] = {
      {R"({"objects":[{"template":"Loop"}]})", "Loop.json at /objects/0/children/0/template: template cycle Loop -> Loop"},
      {R"({"objects":[{"template":"Fine"},{"template":"Ping"}]})",
       "Pong.json at /objects/0/children/0/batch: template cycle Ping -> Pong -> Ping"},
  };
  for (const Case& c : cases) {
    try {
      SceneFile::FromJson(json::parse(c.Scene), "scene.json");
      ADD_FAILURE() << "no error for " << c.Scene;
    } catch (const TemplateCycle& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.Says));
    }
  }
  // Nothing half-read was kept: the good template still loads, the broken ones still fail.
  EXPECT_TRUE(Templates::Has("Fine"));
  EXPECT_FALSE(Templates::Has("Ping"));
  EXPECT_THROW(Templates::Get("Pong"), TemplateCycle);
  Templates::SetFolder("");
}

// Counts its live copies, to see that a failed read leaves none behind.
class Counted : public Component {
  QR_COMPONENT(Counted)
 public:
  // Goes up when a component is made and down when it is destroyed, so it is back at its earlier
  // value once everything made in between is gone.
  static inline int Live = 0;
  Counted() { ++Live; }
  ~Counted() override { --Live; }
};

TEST_F(SceneFiles, AFailedReadLeavesNothingBehind) {
  ComponentRegistry::Register<Counted>();
  SceneObject* t = Scene::CreateDetached("CountedT");
  t->AttachLoaded(ComponentRegistry::Make("Counted"));
  Templates::Add("CountedT", t);
  // The template keeps a Counted of its own alive, so the count is compared with this value and
  // not with zero.
  const int before = Counted::Live;
  // Each text gets past at least one Counted before the part that fails. In the last, a copy of
  // CountedT has two elements, so twenty copies from 8388600 need 40 ids and run past 8388608.
  const char* failing[] = {
      // children read before a later sibling fails
      R"({"objects":[{"id":1,"children":[{"id":2,"components":[{"type":"Counted"}]},{"id":3,"layer":99}]}]})",
      // a batch of copies among the children
      R"({"objects":[{"id":1,"children":[{"batch":"CountedT","count":20},{"template":"Nope"}]}]})",
      // a batch among the roots, then a bad root
      R"({"objects":[{"batch":"CountedT","count":20},{"template":"CountedT"},7]})",
      // everything read, then a reference that goes nowhere
      R"({"objects":[{"id":1,"components":[{"type":"Counted"},{"type":"Recorder","fields":{"Friend":99}}],
                      "children":[{"template":"CountedT"}]}]})",
      // the copies' ids overrun part way
      R"({"objects":[{"template":"CountedT","id":5},{"batch":"CountedT","count":20,"id":8388600}]})",
  };
  for (const char* text : failing) {
    EXPECT_THROW(SceneFile::FromJson(json::parse(text), "leak.json"), FileError) << text;
    EXPECT_EQ(Counted::Live, before) << text;
  }
}

TEST_F(SceneFiles, SceneLoadReplacesAllButPersistentAndRunsAwakeThenStart) {
  std::string s1 = TempPath("s1.json"), s2 = TempPath("s2.json");
  ASSERT_TRUE(FileSystem::WriteTextAtomic(
      s1, R"({"objects":[{"id":1,"name":"keeper","components":[{"id":2,"type":"Recorder","fields":{"Label":"k"}}]}]})"));
  ASSERT_TRUE(FileSystem::WriteTextAtomic(
      s2, R"({"objects":[{"id":1,"name":"a","components":[{"id":2,"type":"Recorder","fields":{"Label":"a"}}]},
                         {"id":3,"name":"b","components":[{"id":4,"type":"Recorder","fields":{"Label":"b"}}]}]})"));
  SceneManager::SetBuildList({s1, s2});
  SceneManager::LoadSceneNow(0);
  Scene::MarkPersistent(Scene::Find("keeper"));
  // Lets the keeper go through its Start now, so that the next frame shows nothing but its Update.
  Frame();
  Take();
  SceneManager::LoadScene(1);  // happens at the frame's end
  Frame();
  // The old scene still gets its update, then the load takes place. Both new objects are awake and
  // enabled before either starts, and the keeper is neither destroyed nor woken again.
  EXPECT_THAT(Take(), ElementsAre("k:Update", "a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "a:Start", "b:Start"));
  EXPECT_NE(Scene::Find("keeper"), nullptr);
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
  SceneManager::LoadSceneNow(1);
  // Loading the active scene again takes the old objects down, one after the other, before the
  // first new one wakes. The keeper does not appear, as it belongs to neither.
  EXPECT_THAT(Take(), ElementsAre("a:OnDisable", "a:OnDestroy", "b:OnDisable", "b:OnDestroy", "a:Awake",
                                  "a:OnEnable", "b:Awake", "b:OnEnable", "a:Start", "b:Start"));
  // The build list has two entries, so 1 is the last index that can be loaded.
  EXPECT_THROW(SceneManager::LoadSceneNow(2), std::out_of_range);
}

TEST_F(SceneFiles, ALoadWaitsWhileItsSceneIsNotAvailable) {
  std::string s1 = TempPath("w1.json"), s2 = TempPath("w2.json");
  ASSERT_TRUE(FileSystem::WriteTextAtomic(s1, R"({"objects":[{"id":1,"name":"first"}]})"));
  ASSERT_TRUE(FileSystem::WriteTextAtomic(s2, R"({"objects":[{"id":1,"name":"second"}]})"));
  SceneManager::SetBuildList({s1, s2});
  SceneManager::LoadSceneNow(0);
  bool arrived = false;
  // Clears the hook however the test ends. The hook refers to the local flag above, and as this
  // object is declared after the flag it is destroyed first, so the hook never outlives what it
  // reads.
  struct Unset {
    ~Unset() { SceneManager::SceneAvailable = nullptr; }
  } unset;
  // Holds back only scene 1, and only until the flag is set.
  SceneManager::SceneAvailable = [&](int index) { return index != 1 || arrived; };
  SceneManager::LoadScene(1);
  Frame();
  Frame();
  // Two frames go by without a load: the first scene stays whole and active, and the request is
  // kept as pending instead of being dropped.
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);
  EXPECT_EQ(SceneManager::PendingSceneIndex(), 1);
  EXPECT_NE(Scene::Find("first"), nullptr);
  arrived = true;
  // No second LoadScene is needed. The waiting request is carried out in the first frame that
  // finds the scene available, and -1 then says that none is pending.
  Frame();
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
  EXPECT_EQ(SceneManager::PendingSceneIndex(), -1);
  EXPECT_NE(Scene::Find("second"), nullptr);
}

// Not a component and without a base class: listing its members in Fields is enough to be written
// and read as JSON.
struct Record {
  int CurrentLevel = 0;
  std::string Name;
  void Fields(FieldVisitor& v) {
    v.Field("CurrentLevel", CurrentLevel);
    v.Field("Name", Name);
  }
};

TEST_F(SceneFiles, PlainRecordsAreCompactJson) {
  Record r{3, "x"};
  // The record is the whole text, with no ids, no "objects" list around it and no spaces.
  EXPECT_EQ(JsonRecords::ToText(r), R"({"CurrentLevel":3,"Name":"x"})");
  Record back;
  JsonRecords::FromText(R"({"CurrentLevel":5})", back, "Save.json");
  EXPECT_EQ(back.CurrentLevel, 5);
  // A text where a number belongs is an error and is not converted, the same rule as for the
  // fields of components.
  EXPECT_THROW(JsonRecords::FromText(R"({"CurrentLevel":"five"})", back, "Save.json"), FileError);
  EXPECT_THROW(JsonRecords::FromText("", back, "Save.json"), FileError);
}

}  // namespace
}  // namespace qr::test
