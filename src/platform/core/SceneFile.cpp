#include "platform/core/SceneFile.hpp"

#include <concepts>
#include <unordered_map>

#include "platform/core/Base64.hpp"
#include "platform/core/CompactJson.hpp"
#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/ObjectCopier.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Templates.hpp"

namespace qr {

using nlohmann::json;

namespace {

using Doc = CompactJson::Value;

// An object or a component in one word, components marked in the low bit (both are aligned):
// the table of a level's ids is half the size.
class Target {
 public:
  Target() = default;
  Target(SceneObject* o, Component* c)
      : _bits(o ? reinterpret_cast<std::uintptr_t>(o) : c ? reinterpret_cast<std::uintptr_t>(c) | 1u : 0u) {}
  SceneObject* Object() const { return (_bits & 1u) ? nullptr : reinterpret_cast<SceneObject*>(_bits); }
  Component* Comp() const { return (_bits & 1u) ? reinterpret_cast<Component*>(_bits & ~std::uintptr_t{1}) : nullptr; }
  bool Empty() const { return _bits == 0; }

 private:
  std::uintptr_t _bits = 0;
};

// The lists of ids and references a load fills. A level has tens of thousands of each: the
// lists are pages of their own (never a heap block that would make the heap merge the blocks a
// scene clear freed), kept from one load to the next, so a load writes on pages touched before
// instead of taking fresh ones and giving them back. Loads nest (a template read while a level
// is read), one set of lists a level of nesting.
struct LoaderLists {
  std::vector<Target, PageAllocator<Target>> Ids;
  RefFixups Fixups;
};
class ListsInUse {
 public:
  ListsInUse() {
    auto& sets = Sets();
    if (Depth() == sets.size()) sets.push_back(std::make_unique<LoaderLists>());
    _lists = sets[Depth()++].get();
    // Room for as many as the most a file has needed, taken at once (only the pages used are
    // ever touched), so the lists never grow by copying.
    _lists->Fixups.List.reserve(std::max(Most().Fixups, PageBlock::MappedFrom / sizeof(RefFixup)));
    _lists->Ids.reserve(std::max(Most().Ids, PageBlock::MappedFrom / sizeof(Target)));
  }
  ~ListsInUse() {
    Most().Fixups = std::max(Most().Fixups, _lists->Fixups.List.size());
    Most().Ids = std::max(Most().Ids, _lists->Ids.size());
    _lists->Ids.clear();
    _lists->Fixups.Clear();
    // A hostile file's millions of ids are not kept for the rest of the run.
    if (_lists->Ids.capacity() * sizeof(Target) > KeptBytes) _lists->Ids = {};
    if (_lists->Fixups.List.capacity() * sizeof(RefFixup) > KeptBytes) _lists->Fixups.List = {};
    if (Most().Ids * sizeof(Target) > KeptBytes) Most().Ids = 0;
    if (Most().Fixups * sizeof(RefFixup) > KeptBytes) Most().Fixups = 0;
    --Depth();
  }
  ListsInUse(const ListsInUse&) = delete;
  ListsInUse& operator=(const ListsInUse&) = delete;
  LoaderLists& operator*() const { return *_lists; }

 private:
  // The largest course needs a few megabytes of each.
  static constexpr std::size_t KeptBytes = std::size_t{16} << 20;
  struct Counts {
    std::size_t Ids = 0, Fixups = 0;
  };
  static Counts& Most() {
    static Counts most;
    return most;
  }
  static std::vector<std::unique_ptr<LoaderLists>>& Sets() {
    static std::vector<std::unique_ptr<LoaderLists>> sets;
    return sets;
  }
  static std::size_t& Depth() {
    static std::size_t depth = 0;
    return depth;
  }
  LoaderLists* _lists;
};

class Loader {
 public:
  Loader(std::string file) : _file(std::move(file)), _ids((*_lists).Ids), _fixups((*_lists).Fixups) {}
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  std::vector<SceneObject*> Run(const Doc& doc) {
    if (!doc.is_object()) throw FileError(_file, "/", "expected a JSON object");
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) throw FileError(_file, "/objects", "expected a list of objects");
    try {
      ReadEntries(*it, "/objects", nullptr);
      Resolve();
    } catch (...) {
      for (SceneObject* r : _roots) Scene::DeleteDetached(r);
      for (SceneObject* r : _pending) Scene::DeleteDetached(r);
      throw;
    }
    return _roots;
  }

 private:
  [[noreturn]] void Fail(const std::string& place, const std::string& what) { throw FileError(_file, place, what); }

  // A place is a text or a function that spells it, for a message only.
  static const std::string& Spelt(const std::string& place) { return place; }
  template <std::invocable Place> static std::string Spelt(const Place& place) { return place(); }

  // Ids are dense in written files, so a plain table indexed by id serves; bounded so that one
  // large id cannot ask for a huge table.
  template <class Place> void Register(std::int64_t id, Target t, const Place& place) {
    if (id > SceneFile::MaxId) Fail(Spelt(place) + "/id", "id " + std::to_string(id) + " is too large (ids go up to " +
                                                           std::to_string(SceneFile::MaxId) + ")");
    auto i = static_cast<std::size_t>(id);
    if (i >= _ids.size()) _ids.resize(i + 1);
    if (!_ids[i].Empty()) Fail(Spelt(place), "id " + std::to_string(id) + " is used twice");
    _ids[i] = t;
  }
  // Slots for ids base .. base + count - 1 at once (checked by IdRange): a batch of copies
  // registers thousands.
  void IdSlots(std::int64_t base, std::size_t count) {
    if (base < 0) return;
    const std::size_t end = static_cast<std::size_t>(base) + count;
    if (end > _ids.size()) _ids.resize(end);
  }
  const Target* Lookup(std::int64_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= _ids.size()) return nullptr;
    const Target& t = _ids[static_cast<std::size_t>(id)];
    return t.Empty() ? nullptr : &t;
  }

  // A list of entries (objects, copies of templates, batches of copies), each put under
  // parent (or among the roots) as soon as it is read, so a failure part way deletes it too.
  void ReadEntries(const Doc& list, const std::string& place, SceneObject* parent) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Doc& e = list[i];
      std::string ep = place + "/" + std::to_string(i);
      if (e.is_object() && e.contains("batch")) ReadBatch(e, ep, parent);
      else Keep(ReadObject(e, ep), parent);
    }
  }
  void Keep(SceneObject* o, SceneObject* parent) {
    if (parent) o->GetNode().SetParent(&parent->GetNode(), false);
    else _roots.push_back(o);
  }

  // What a level can hold, counted before anything is made.
  void Making(std::size_t objects, std::size_t copies, const std::string& place, const char* key = nullptr) {
    if (copies > 0 && objects > (SceneFile::MaxObjects - _made) / copies)
      Fail(key ? place + "/" + key : place, "more objects than a level can hold (at most " + std::to_string(SceneFile::MaxObjects) +
                      " in a file)");
    _made += objects * copies;
  }
  // Depth of the trees: the entry's own nesting plus that of the template it copies.
  void Nesting(std::size_t below, const std::string& place) {
    if (_depth + below <= SceneFile::MaxNesting) return;
    // The place of a deep entry repeats itself: its start and end say enough.
    std::string shown = place;
    if (shown.size() > 120) {
      const std::size_t head = shown.find('/', 40), tail = shown.rfind('/', shown.size() - 40);
      if (head != std::string::npos && tail != std::string::npos && head < tail)
        shown = shown.substr(0, head) + "/..." + shown.substr(tail);
    }
    throw FileError(_file, shown, "objects nested deeper than " + std::to_string(SceneFile::MaxNesting) + " levels");
  }
  // Ids base .. base + count - 1 are free of overflow and within bounds.
  void IdRange(std::int64_t base, std::size_t count, const std::string& place) {
    if (base < 0) return;
    const auto max = static_cast<std::uint64_t>(SceneFile::MaxId);
    if (static_cast<std::uint64_t>(base) > max || count > max - static_cast<std::uint64_t>(base))
      Fail(place + "/id", "ids from " + std::to_string(base) + " for " + std::to_string(count) +
                              " elements go past " + std::to_string(SceneFile::MaxId));
  }

  static std::int64_t IdOf(const Doc& e) {
    auto it = e.find("id");
    return it != e.end() && it->is_number_integer() ? it->get<std::int64_t>() : -1;
  }

  void ReadProps(const Doc& e, SceneObject* o, const std::string& place) {
    JsonReader r(e, nullptr, _file, place);
    std::string name = o->Name(), tag = o->Tag();
    int layer = o->Layer();
    bool active = o->ActiveSelf();
    glm::vec3 pos = o->GetNode().LocalPosition(), scale = o->GetNode().LocalScale();
    glm::quat rot = o->GetNode().LocalRotation();
    r.Value("name", name);
    r.Value("tag", tag);
    r.Value("layer", layer);
    r.Value("active", active);
    r.Value("pos", pos);
    r.Value("rot", rot);
    r.Value("scale", scale);
    if (layer < 0 || layer > 31) Fail(place + "/layer", "layer must be 0..31");
    o->SetName(std::move(name));
    o->SetTag(std::move(tag));
    o->SetLayer(layer);
    o->GetNode().SetLocal(pos, rot, scale);
    if (active != o->ActiveSelf()) o->SetActive(active);
  }

  void ReadFields(const Doc& fields, Component* c, const std::string& place) {
    if (!fields.is_object()) Fail(place, "expected an object of fields");
    JsonReader r(fields, &_fixups, _file, place);
    c->Fields(r);
  }

  SceneObject* ReadObject(const Doc& e, const std::string& place) {
    if (!e.is_object()) Fail(place, "expected an object");
    auto t = e.find("template");
    SceneObject* o = (t != e.end()) ? ReadInstance(e, *t, place) : ReadFull(e, place);
    // Extra children below either kind.
    auto ch = e.find("children");
    if (ch != e.end()) {
      _pending.push_back(o);
      if (!ch->is_array()) Fail(place + "/children", "expected a list");
      ++_depth;
      ReadEntries(*ch, place + "/children", o);
      --_depth;
      _pending.pop_back();
    }
    return o;
  }

  SceneObject* ReadFull(const Doc& e, const std::string& place) {
    Nesting(1, place);
    Making(1, 1, place);
    SceneObject* o = Scene::CreateDetached("Object");
    _pending.push_back(o);
    std::int64_t id = IdOf(e);
    if (id >= 0) Register(id, {o, nullptr}, place);
    ReadProps(e, o, place);
    auto comps = e.find("components");
    if (comps != e.end()) {
      if (!comps->is_array()) Fail(place + "/components", "expected a list");
      o->ReserveComponents(comps->size());
      for (std::size_t i = 0; i < comps->size(); ++i) {
        const Doc& ce = (*comps)[i];
        // Spelt out for a message or a component's fields only.
        auto cp = [&] { return place + "/components/" + std::to_string(i); };
        if (!ce.is_object()) Fail(cp(), "expected an object");
        auto type = ce.find("type");
        if (type == ce.end() || !type->is_string()) Fail(cp() + "/type", "missing component class");
        auto c = ComponentRegistry::Make(type->get<std::string>());
        if (!c) Fail(cp() + "/type", "unknown component class \"" + type->get<std::string>() + "\"");
        auto en = ce.find("enabled");
        if (en != ce.end()) {
          if (!en->is_boolean()) Fail(cp() + "/enabled", "expected true or false");
          c->SetEnabled(en->get<bool>());
        }
        Component* raw = o->AttachLoaded(std::move(c));
        std::int64_t cid = IdOf(ce);
        if (cid >= 0) Register(cid, {nullptr, raw}, cp);
        auto fields = ce.find("fields");
        if (fields != ce.end()) ReadFields(*fields, raw, cp() + "/fields");
      }
    }
    _pending.pop_back();
    return o;
  }

  // Ids inside a copy follow the template's order: each object, then its components.
  static void Elements(const CopyPlan& plan, const std::vector<SceneObject*>& objects,
                       const std::vector<Component*>& comps, std::vector<Target>& out) {
    out.clear();
    for (std::size_t k = 0; k < objects.size(); ++k) {
      out.push_back({objects[k], nullptr});
      const auto& oe = plan.Objects[k];
      for (int c = 0; c < oe.ComponentCount; ++c)
        out.push_back({nullptr, comps[static_cast<std::size_t>(oe.FirstComponent + c)]});
    }
  }

  // The key of a "set" entry: an element number of the template, below count.
  std::size_t ElementNumber(const std::string& key, std::size_t count, const std::string& place) {
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos)
      Fail(place, "expected an element number of the template");
    std::size_t k = std::stoul(key);
    if (k >= count) Fail(place, "the template has no element " + key);
    return k;
  }

  // The template an entry names under key; the place is spelt out only for a message.
  SceneObject* TemplateFor(const Doc& name, const std::string& entry, const char* key) {
    auto place = [&] { return entry + "/" + key; };
    if (!name.is_string()) Fail(place(), "expected a template name");
    try {
      return Templates::Get(name.get<std::string>());
    } catch (const TemplateCycle& cycle) {
      // Named once, where the cycle closes.
      if (!cycle.Place.empty()) throw;
      throw TemplateCycle(_file, place(), cycle.Cycle);
    } catch (const FileError& err) {
      Fail(place(), std::string("template \"") + name.get<std::string>() + "\" cannot be used: " + err.what());
    }
  }

  // Many copies of one template in columns: "pos" (x y z per copy, flat), optional "rot"
  // and "scale" likewise, and "set": element -> field -> one value per copy.
  void ReadBatch(const Doc& e, const std::string& place, SceneObject* parent) {
    SceneObject* tmpl = TemplateFor(e["batch"], place, "batch");
    std::shared_ptr<CopyPlan> plan = Templates::PlanFor(*tmpl);
    auto count = e.find("count");
    if (count == e.end() || !count->is_number_unsigned()) Fail(place + "/count", "expected the number of copies");
    if (count->get<std::uint64_t>() > SceneFile::MaxObjects)
      Fail(place + "/count", "count " + count->dump() + " is more than a level can hold (at most " +
                                 std::to_string(SceneFile::MaxObjects) + " objects in a file)");
    const auto n = static_cast<std::size_t>(count->get<std::uint64_t>());
    Nesting(plan->Depth, place);
    Making(plan->Objects.size(), n, place, "count");
    std::int64_t base = IdOf(e);
    // Placement columns: a flat list of numbers, or {"f32": base64 of little-endian floats}.
    auto column = [&](const char* key, std::size_t width) -> std::vector<float> {
      auto it = e.find(key);
      if (it == e.end()) return {};
      std::vector<float> out;
      if (it->is_object() && it->contains("f32") && (*it)["f32"].is_string()) {
        auto decoded = Base64::DecodeFloats((*it)["f32"].str());
        if (!decoded) Fail(place + "/" + key + "/f32", "not base64 of 32-bit floats");
        out = std::move(*decoded);
      } else if (it->is_array()) {
        out.reserve(it->size());
        for (const auto& v : *it) {
          if (!v.is_number()) Fail(place + "/" + key, "expected numbers only");
          out.push_back(v.get<float>());
        }
      } else {
        Fail(place + "/" + key, "expected a list of numbers");
      }
      if (out.size() != n * width) Fail(place + "/" + key, "expected " + std::to_string(n * width) + " numbers");
      return out;
    };
    const std::vector<float> pos = column("pos", 3);
    const std::vector<float> rot = column("rot", 4);
    const std::vector<float> scale = column("scale", 3);
    struct FieldColumns {
      std::size_t Element;
      JsonReader Reader;
      std::string Place;
    };
    std::vector<FieldColumns> sets;
    std::vector<Target> elements;
    const std::size_t stride = plan->Objects.size() + plan->Components.size();
    IdRange(base, n * stride, place);
    IdSlots(base, n * stride);
    auto set = e.find("set");
    if (set != e.end()) {
      if (!set->is_object()) Fail(place + "/set", "expected an object");
      for (auto it = set->begin(); it != set->end(); ++it) {
        const std::string key(it.key());
        std::string sp = place + "/set/" + key;
        std::size_t k = ElementNumber(key, stride, sp);
        if (!it.value().is_object()) Fail(sp, "expected an object of columns");
        sets.push_back({k, JsonReader(it.value(), &_fixups, _file, sp), sp});
      }
    }
    std::vector<SceneObject*> objects;
    std::vector<Component*> comps;
    for (std::size_t i = 0; i < n; ++i) {
      SceneObject* o = ObjectCopier::Make(*plan, &objects, &comps);
      _pending.push_back(o);
      Elements(*plan, objects, comps, elements);
      if (base >= 0)
        for (std::size_t k = 0; k < stride; ++k)
          Register(base + static_cast<std::int64_t>(i * stride + k), elements[k], place);
      Node& node = o->GetNode();
      const float* pp = pos.empty() ? nullptr : &pos[3 * i];
      const float* rp = rot.empty() ? nullptr : &rot[4 * i];
      const float* sp = scale.empty() ? nullptr : &scale[3 * i];
      glm::vec3 p = pp ? glm::vec3(pp[0], pp[1], pp[2]) : node.LocalPosition();
      glm::quat q = rp ? glm::quat(rp[3], rp[0], rp[1], rp[2]) : node.LocalRotation();
      glm::vec3 sc = sp ? glm::vec3(sp[0], sp[1], sp[2]) : node.LocalScale();
      node.SetLocal(p, q, sc);
      for (auto& fc : sets) {
        fc.Reader.SetRow(static_cast<long>(i));
        const Target& t = elements[fc.Element];
        if (t.Comp()) t.Comp()->Fields(fc.Reader);
        else Fail(fc.Place, "columns are only for component fields");
      }
      _pending.pop_back();
      Keep(o, parent);
    }
  }

  SceneObject* ReadInstance(const Doc& e, const Doc& name, const std::string& place) {
    SceneObject* tmpl = TemplateFor(name, place, "template");
    std::shared_ptr<CopyPlan> plan = Templates::PlanFor(*tmpl);
    Nesting(plan->Depth, place);
    Making(plan->Objects.size(), 1, place);
    IdRange(IdOf(e), plan->Objects.size() + plan->Components.size(), place);
    std::vector<SceneObject*> objects;
    std::vector<Component*> comps;
    SceneObject* o = ObjectCopier::Make(*plan, &objects, &comps);
    _pending.push_back(o);
    std::int64_t base = IdOf(e);
    std::vector<Target> elements;
    Elements(*plan, objects, comps, elements);
    if (base >= 0)
      for (std::size_t k = 0; k < elements.size(); ++k)
        Register(base + static_cast<std::int64_t>(k), elements[k], place);
    ReadProps(e, o, place);
    auto set = e.find("set");
    if (set != e.end()) {
      if (!set->is_object()) Fail(place + "/set", "expected an object");
      for (auto it = set->begin(); it != set->end(); ++it) {
        const std::string key(it.key());
        std::string sp = place + "/set/" + key;
        std::size_t k = ElementNumber(key, elements.size(), sp);
        if (elements[k].Comp()) ReadFields(it.value(), elements[k].Comp(), sp);
        else {
          if (!it.value().is_object()) Fail(sp, "expected an object");
          ReadProps(it.value(), elements[k].Object(), sp);
        }
      }
    }
    _pending.pop_back();
    return o;
  }

  void Resolve() {
    for (const RefFixup& f : _fixups.List) {
      const Target* found = Lookup(f.Id);
      if (!found) Fail(_fixups.PlaceOf(f), "dangling reference to id " + std::to_string(f.Id));
      const Target& t = *found;
      switch (f.Type) {
        case RefFixup::Kind::Object:
        case RefFixup::Kind::Node: {
          if (!t.Object()) Fail(_fixups.PlaceOf(f), "id " + std::to_string(f.Id) + " is a component, expected an object");
          if (f.Type == RefFixup::Kind::Object) *static_cast<SceneObject**>(f.Field) = t.Object();
          else *static_cast<Node**>(f.Field) = &t.Object()->GetNode();
          break;
        }
        case RefFixup::Kind::Component:
          if (!t.Comp()) Fail(_fixups.PlaceOf(f), "id " + std::to_string(f.Id) + " is an object, expected a component");
          if (!f.Set(f.Field, t.Comp()))
            Fail(_fixups.PlaceOf(f), "id " + std::to_string(f.Id) + " is a " + t.Comp()->TypeName() + ", not the class expected");
          break;
      }
    }
  }

  std::string _file;
  std::vector<SceneObject*> _roots;
  std::vector<SceneObject*> _pending;  // a tree being read, deleted on failure
  ListsInUse _lists;
  std::vector<Target, PageAllocator<Target>>& _ids;
  RefFixups& _fixups;
  std::size_t _made = 0;   // objects made so far
  std::size_t _depth = 0;  // levels of "children" above the entry being read
};

// ---- writing ----

struct InstanceInfo {
  std::shared_ptr<CopyPlan> Plan;
  const SceneObject* Template = nullptr;
};

class Saver {
 public:
  explicit Saver(std::string file) : _file(std::move(file)) {}

  json Run(const std::vector<SceneObject*>& roots) {
    for (SceneObject* r : roots) AssignIds(r);
    json objects = json::array();
    for (SceneObject* r : roots) objects.push_back(WriteObject(r));
    return json{{"objects", std::move(objects)}};
  }

 private:
  // The template this object copies, when its shape still matches it.
  const SceneObject* TemplateOf(const SceneObject* o) {
    if (o->TemplateName().empty() || !Templates::Has(o->TemplateName())) return nullptr;
    const SceneObject* t = Templates::Get(o->TemplateName());
    if (t == o) return nullptr;
    return SameShape(o, t) ? t : nullptr;
  }
  static bool SameShape(const SceneObject* a, const SceneObject* b) {
    if (a->Components().size() != b->Components().size()) return false;
    for (std::size_t i = 0; i < a->Components().size(); ++i)
      if (std::string(a->Components()[i]->TypeName()) != b->Components()[i]->TypeName()) return false;
    if (a->GetNode().ChildCount() != b->GetNode().ChildCount()) return false;
    for (std::size_t i = 0; i < a->GetNode().ChildCount(); ++i)
      if (!SameShape(a->GetNode().Child(i)->Object(), b->GetNode().Child(i)->Object())) return false;
    return true;
  }
  static void Flatten(const SceneObject* o, std::vector<const void*>& out) {
    out.push_back(o);
    for (const auto& c : o->Components()) out.push_back(c.get());
    for (Node* ch : o->GetNode().Children()) Flatten(ch->Object(), out);
  }

  void AssignIds(const SceneObject* o) {
    if (TemplateOf(o)) {
      std::vector<const void*> flat;
      Flatten(o, flat);
      for (const void* p : flat) _ids.Ids[p] = _next++;
      return;
    }
    _ids.Ids[o] = _next++;
    for (const auto& c : o->Components()) _ids.Ids[c.get()] = _next++;
    for (Node* ch : o->GetNode().Children()) AssignIds(ch->Object());
  }

  static json Props(const SceneObject* o) {
    json j = json::object();
    j["name"] = o->Name();
    if (o->Tag() != "Untagged") j["tag"] = o->Tag();
    if (o->Layer() != 0) j["layer"] = o->Layer();
    if (!o->ActiveSelf()) j["active"] = false;
    JsonWriter w(j, nullptr);
    glm::vec3 p = o->GetNode().LocalPosition(), s = o->GetNode().LocalScale();
    glm::quat q = o->GetNode().LocalRotation();
    if (p != glm::vec3(0.0f)) w.Value("pos", p);
    if (q != glm::quat(1, 0, 0, 0)) w.Value("rot", q);
    if (s != glm::vec3(1.0f)) w.Value("scale", s);
    return j;
  }
  // Every property of an object, defaults included, for comparing with a template.
  static json AllProps(const SceneObject* o) {
    json j = json::object();
    j["name"] = o->Name();
    j["tag"] = o->Tag();
    j["layer"] = o->Layer();
    j["active"] = o->ActiveSelf();
    JsonWriter w(j, nullptr);
    glm::vec3 p = o->GetNode().LocalPosition(), s = o->GetNode().LocalScale();
    glm::quat q = o->GetNode().LocalRotation();
    w.Value("pos", p);
    w.Value("rot", q);
    w.Value("scale", s);
    return j;
  }

  json Fields(Component* c, const RefIds& ids) {
    json f = json::object();
    JsonWriter w(f, &ids, _file);
    c->Fields(w);
    return f;
  }

  static json Diff(const json& now, const json& was) {
    json d = json::object();
    for (auto it = now.begin(); it != now.end(); ++it) {
      auto w = was.find(it.key());
      if (w == was.end() || *w != it.value()) d[it.key()] = it.value();
    }
    return d;
  }

  json WriteObject(const SceneObject* o) {
    if (const SceneObject* t = TemplateOf(o)) return WriteInstance(o, t);
    json j = Props(o);
    j["id"] = _ids.Find(o);
    if (!o->Components().empty()) {
      json comps = json::array();
      for (const auto& c : o->Components()) {
        json ce = {{"id", _ids.Find(c.get())}, {"type", c->TypeName()}};
        if (!c->Enabled()) ce["enabled"] = false;
        json f = Fields(c.get(), _ids);
        if (!f.empty()) ce["fields"] = std::move(f);
        comps.push_back(std::move(ce));
      }
      j["components"] = std::move(comps);
    }
    if (o->GetNode().ChildCount() > 0) j["children"] = WriteChildren(o);
    return j;
  }

  // Runs of sibling copies of one template become batches: far smaller and faster to read.
  static constexpr std::size_t BatchMin = 8;

  json WriteChildren(const SceneObject* o) {
    json ch = json::array();
    const auto& kids = o->GetNode().Children();
    for (std::size_t i = 0; i < kids.size();) {
      const SceneObject* t = TemplateOf(kids[i]->Object());
      std::size_t j = i + 1;
      if (t && Batchable(kids[i]->Object(), t))
        while (j < kids.size() && TemplateOf(kids[j]->Object()) == t && Batchable(kids[j]->Object(), t)) ++j;
      if (t && j - i >= BatchMin) ch.push_back(WriteBatch(kids, i, j, t));
      else
        for (std::size_t k = i; k < j; ++k) ch.push_back(WriteObject(kids[k]->Object()));
      i = j;
    }
    return ch;
  }

  // A copy fits a batch when only its root's placement and its components' fields differ.
  static bool Batchable(const SceneObject* o, const SceneObject* t) {
    json d = Diff(AllProps(o), AllProps(t));
    for (auto it = d.begin(); it != d.end(); ++it)
      if (it.key() != "pos" && it.key() != "rot" && it.key() != "scale") return false;
    std::vector<const SceneObject*> a, b;
    CollectObjects(o, a);
    CollectObjects(t, b);
    for (std::size_t k = 1; k < a.size(); ++k)
      if (!Diff(AllProps(a[k]), AllProps(b[k])).empty()) return false;
    return true;
  }

  json WriteBatch(const std::vector<Node*>& kids, std::size_t from, std::size_t to, const SceneObject* t) {
    std::vector<const void*> theirs;
    Flatten(t, theirs);
    const std::size_t stride = theirs.size();
    const std::size_t n = to - from;
    std::int64_t base = _ids.Find(kids[from]->Object());
    json j = {{"batch", t->TemplateName()}, {"id", base}, {"count", n}};
    bool anyRot = false, anyScale = false;
    // Per element, per field: the value of every copy; a field joins once any copy differs.
    std::vector<std::vector<json>> fields(stride);
    std::vector<json> differs(stride, json::object());
    for (std::size_t i = 0; i < n; ++i) {
      const SceneObject* o = kids[from + i]->Object();
      anyRot |= o->GetNode().LocalRotation() != t->GetNode().LocalRotation();
      anyScale |= o->GetNode().LocalScale() != t->GetNode().LocalScale();
      std::vector<const void*> mine;
      Flatten(o, mine);
      RefIds shifted;
      std::int64_t own = base + static_cast<std::int64_t>(i * stride);
      for (std::size_t k = 0; k < theirs.size(); ++k) shifted.Ids[theirs[k]] = own + static_cast<std::int64_t>(k);
      for (std::size_t k = 0; k < stride; ++k) {
        if (static_cast<const SceneObject*>(theirs[0]) == theirs[k]) continue;
        if (!IsComponent(t, theirs[k])) continue;
        json now = Fields(const_cast<Component*>(static_cast<const Component*>(mine[k])), _ids);
        json was = Fields(const_cast<Component*>(static_cast<const Component*>(theirs[k])), shifted);
        json d = Diff(now, was);
        for (auto it = d.begin(); it != d.end(); ++it) differs[k][it.key()] = true;
        fields[k].push_back(std::move(now));
      }
    }
    j["pos"] = Placement(n, [&](std::size_t i) { return Local(kids[from + i]).LocalPosition(); });
    if (anyRot) j["rot"] = Placement(n, [&](std::size_t i) { return Local(kids[from + i]).LocalRotation(); });
    if (anyScale) j["scale"] = Placement(n, [&](std::size_t i) { return Local(kids[from + i]).LocalScale(); });
    json set = json::object();
    for (std::size_t k = 0; k < stride; ++k) {
      if (differs[k].empty()) continue;
      json cols = json::object();
      for (auto it = differs[k].begin(); it != differs[k].end(); ++it) {
        std::vector<const json*> values;
        for (const json& f : fields[k]) values.push_back(&f[it.key()]);
        cols[it.key()] = Column(values);
      }
      set[std::to_string(k)] = std::move(cols);
    }
    if (!set.empty()) j["set"] = std::move(set);
    return j;
  }

  static const Node& Local(const Node* n) { return *n; }

  // Placements of a batch: exact floats in base64 for long runs (small, and no number
  // parsing), plain numbers for short ones that people may read.
  static constexpr std::size_t BinaryMin = 16;
  template <class Get> static json Placement(std::size_t n, Get get) {
    std::vector<float> values;
    for (std::size_t i = 0; i < n; ++i) {
      auto v = get(i);
      if constexpr (std::is_same_v<decltype(v), glm::quat>) values.insert(values.end(), {v.x, v.y, v.z, v.w});
      else values.insert(values.end(), {v.x, v.y, v.z});
    }
    if (n >= BinaryMin) return json{{"f32", Base64::EncodeFloats(values)}};
    json list = json::array();
    JsonWriter w(list, nullptr);
    for (float& f : values) w.Value(nullptr, f);
    return list;
  }

  // The smallest form of a column: one shared value, a few values by number, or a value each.
  static json Column(const std::vector<const json*>& values) {
    bool same = true;
    for (const json* v : values) same = same && *v == *values[0];
    if (same) return json{{"all", *values[0]}};
    if (!values[0]->is_number() && !values[0]->is_boolean()) {
      std::vector<const json*> distinct;
      json index = json::array();
      for (const json* v : values) {
        std::size_t at = 0;
        while (at < distinct.size() && *distinct[at] != *v) ++at;
        if (at == distinct.size()) distinct.push_back(v);
        if (distinct.size() > 64 || distinct.size() * 2 > values.size()) break;
        index.push_back(at);
      }
      if (index.size() == values.size()) {
        json list = json::array();
        for (const json* d : distinct) list.push_back(*d);
        return json{{"values", std::move(list)}, {"index", std::move(index)}};
      }
    }
    json col = json::array();
    for (const json* v : values) col.push_back(*v);
    return col;
  }

  static bool IsComponent(const SceneObject* root, const void* p) {
    std::vector<const SceneObject*> objs;
    CollectObjects(root, objs);
    for (const SceneObject* o : objs)
      if (o == p) return false;
    return true;
  }

  json WriteInstance(const SceneObject* o, const SceneObject* t) {
    std::vector<const void*> mine, theirs;
    Flatten(o, mine);
    Flatten(t, theirs);
    std::int64_t base = _ids.Find(o);
    // The template's elements under the copy's ids, so references compare equal.
    RefIds shifted;
    for (std::size_t k = 0; k < theirs.size(); ++k) shifted.Ids[theirs[k]] = base + static_cast<std::int64_t>(k);
    json j = {{"id", base}, {"template", o->TemplateName()}};
    json rootDiff = Diff(AllProps(o), AllProps(t));
    for (auto it = rootDiff.begin(); it != rootDiff.end(); ++it) j[it.key()] = it.value();
    json set = json::object();
    // Walk both flattened lists side by side; objects and components alternate the same way.
    std::vector<const SceneObject*> objsMine, objsTheirs;
    CollectObjects(o, objsMine);
    CollectObjects(t, objsTheirs);
    std::size_t k = 0;
    for (std::size_t oi = 0; oi < objsMine.size(); ++oi) {
      const SceneObject* a = objsMine[oi];
      const SceneObject* b = objsTheirs[oi];
      if (oi > 0) {
        json d = Diff(AllProps(a), AllProps(b));
        if (!d.empty()) set[std::to_string(k)] = std::move(d);
      }
      ++k;
      for (std::size_t ci = 0; ci < a->Components().size(); ++ci, ++k) {
        json d = Diff(Fields(a->Components()[ci].get(), _ids),
                      Fields(b->Components()[ci].get(), shifted));
        if (!d.empty()) set[std::to_string(k)] = std::move(d);
      }
    }
    if (!set.empty()) j["set"] = std::move(set);
    return j;
  }

  static void CollectObjects(const SceneObject* o, std::vector<const SceneObject*>& out) {
    out.push_back(o);
    for (Node* ch : o->GetNode().Children()) CollectObjects(ch->Object(), out);
  }

  std::string _file;
  RefIds _ids;
  std::int64_t _next = 1;
};

}  // namespace

std::vector<SceneObject*> SceneFile::FromJson(const json& doc, const std::string& fileName) {
  const CompactJson compact = CompactJson::From(doc);
  return FromDoc(compact.Root(), fileName);
}

std::vector<SceneObject*> SceneFile::FromDoc(const CompactJson::Value& doc, const std::string& fileName) {
  return Loader(fileName).Run(doc);
}

std::vector<SceneObject*> SceneFile::Read(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the file");
  const CompactJson doc = JsonText::ParseCompact(*text, path);
  return FromDoc(doc.Root(), path);
}

json SceneFile::ToJson(const std::vector<SceneObject*>& roots, const std::string& fileName) {
  return Saver(fileName).Run(roots);
}

void SceneFile::Write(const std::string& path, const std::vector<SceneObject*>& roots) {
  json doc = ToJson(roots, path);
  std::string error;
  if (!FileSystem::WriteTextAtomic(path, doc.dump(), &error)) throw FileError(path, "", error);
}

}  // namespace qr
