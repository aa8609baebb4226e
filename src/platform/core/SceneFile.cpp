#include "platform/core/SceneFile.hpp"

#include <concepts>
#include <cstring>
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
#include "platform/core/ScenePlan.hpp"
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
// scene clear freed), given back after the load; a headless run keeps freed pages for the next
// load (PageBlock::KeepFreed), a window does not hold them through play. Loads nest (a template
// read while a level is read), one set of lists a level of nesting.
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
    _lists->Ids = {};
    _lists->Fixups.Clear();
    _lists->Fixups.List = {};
    // A hostile file's millions of ids are not asked for again at every load.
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

  std::vector<SceneObject*> Run(const ScenePlan& plan) {
    _plan = &plan;
    _factories.assign(plan.Classes.size(), {});
    _templates.assign(plan.Templates.size(), {});
    try {
      const Step& objects = Next();
      _place = "/objects";
      ReadEntries(objects.Number, nullptr);
      Resolve();
      if (_at != plan.Steps.size() || plan.Broken()) throw std::logic_error("a scene plan was not built to its end");
    } catch (...) {
      for (SceneObject* r : _roots) Scene::DeleteDetached(r);
      for (SceneObject* r : _pending) Scene::DeleteDetached(r);
      throw;
    }
    return _roots;
  }

 private:
  using Step = ScenePlan::Step;

  [[noreturn]] void Fail(const std::string& place, const std::string& what) { throw FileError(_file, place, what); }

  // The plan's next step; the file's fault when the plan found one there.
  const Step& Next() {
    if (_at == _plan->FaultAt) std::rethrow_exception(_plan->Fault);
    return _plan->Steps[_at++];
  }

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
  // An id of a batch, whose slots IdSlots made: only a second use is left to refuse.
  void Claim(std::int64_t id, Target t) {
    Target& slot = _ids[static_cast<std::size_t>(id)];
    if (!slot.Empty()) Fail(_place, "id " + std::to_string(id) + " is used twice");
    slot = t;
  }
  const Target* Lookup(std::int64_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= _ids.size()) return nullptr;
    const Target& t = _ids[static_cast<std::size_t>(id)];
    return t.Empty() ? nullptr : &t;
  }

  // A list of entries (objects, copies of templates, batches of copies), each put under
  // parent (or among the roots) as soon as it is read, so a failure part way deletes it too.
  void ReadEntries(std::int64_t count, SceneObject* parent) {
    for (std::int64_t i = 0; i < count; ++i) {
      const std::size_t mark = _place.size();
      _place.push_back('/');
      _place.append(std::to_string(i));
      const auto kind = static_cast<ScenePlan::Kind>(Next().Index);
      if (kind == ScenePlan::Kind::Batch) ReadBatch(parent);
      else Keep(ReadObject(kind), parent);
      _place.resize(mark);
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

  void ApplyProps(const ScenePlan::Props& p, SceneObject* o, const std::string& place) {
    using P = ScenePlan::Props;
    std::string name = (p.Has & P::Name) ? std::string(p.NameValue) : o->Name();
    std::string tag = (p.Has & P::Tag) ? std::string(p.TagValue) : o->Tag();
    const int layer = (p.Has & P::Layer) ? p.LayerValue : o->Layer();
    const bool active = (p.Has & P::Active) ? p.ActiveValue : o->ActiveSelf();
    const Node& node = o->GetNode();
    const glm::vec3 pos = (p.Has & P::Pos) ? p.PosValue : node.LocalPosition();
    const glm::quat rot = (p.Has & P::Rot) ? p.RotValue : node.LocalRotation();
    const glm::vec3 scale = (p.Has & P::Scale) ? p.ScaleValue : node.LocalScale();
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

  SceneObject* ReadObject(ScenePlan::Kind kind) {
    SceneObject* o = kind == ScenePlan::Kind::Instance ? ReadInstance() : ReadFull();
    // Extra children below either kind.
    _pending.push_back(o);
    const Step& children = Next();
    if (children.Number >= 0) {
      ++_depth;
      const std::size_t mark = _place.size();
      _place.append("/children");
      ReadEntries(children.Number, o);
      _place.resize(mark);
      --_depth;
    }
    _pending.pop_back();
    return o;
  }

  SceneObject* ReadFull() {
    Nesting(1, _place);
    Making(1, 1, _place);
    SceneObject* o = Scene::CreateDetached("Object");
    _pending.push_back(o);
    const std::int64_t id = Next().Number;
    if (id >= 0) Register(id, {o, nullptr}, _place);
    ApplyProps(_plan->PropsList[Next().Index], o, _place);
    const std::int64_t count = Next().Number;
    if (count >= 0) {
      o->ReserveComponents(static_cast<std::size_t>(count));
      for (std::int64_t i = 0; i < count; ++i) {
        // Spelt out for a message or a component's fields only.
        auto cp = [&] { return _place + "/components/" + std::to_string(i); };
        const std::uint32_t type = Next().Index;
        ComponentRegistry::Factory make = FactoryOf(type);
        if (!make) Fail(cp() + "/type", "unknown component class \"" + _plan->Classes[type] + "\"");
        std::unique_ptr<Component> c = make();
        const std::int64_t enabled = Next().Number;
        if (enabled >= 0) c->SetEnabled(enabled != 0);
        Component* raw = o->AttachLoaded(std::move(c));
        const std::int64_t cid = Next().Number;
        if (cid >= 0) Register(cid, {nullptr, raw}, cp);
        if (const Doc* fields = Next().Value) ReadFields(*fields, raw, cp() + "/fields");
      }
    }
    _pending.pop_back();
    return o;
  }

  // A class's maker, looked up once a load.
  ComponentRegistry::Factory FactoryOf(std::uint32_t type) {
    auto& [looked, make] = _factories[type];
    if (!looked) {
      make = ComponentRegistry::FactoryOf(_plan->Classes[type]);
      looked = true;
    }
    return make;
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

  // The element a "set" key names, below count.
  std::size_t ElementNumber(const Step& key, std::size_t count, const std::string& place) {
    const auto k = static_cast<std::size_t>(key.Number);
    if (k >= count) Fail(place, "the template has no element " + std::string(_plan->Keys[key.Index]));
    return k;
  }

  // The template an entry names under key, with its copy plan; looked up once a load.
  struct Used {
    SceneObject* Root = nullptr;
    std::shared_ptr<CopyPlan> Plan;
  };
  const Used& TemplateFor(const char* key) {
    const std::uint32_t index = Next().Index;
    Used& used = _templates[index];
    if (used.Root) return used;
    const std::string& name = _plan->Templates[index];
    auto place = [&] { return _place + "/" + key; };
    try {
      used.Root = Templates::Get(name);
    } catch (const TemplateCycle& cycle) {
      // Named once, where the cycle closes.
      if (!cycle.Place.empty()) throw;
      throw TemplateCycle(_file, place(), cycle.Cycle);
    } catch (const FileError& err) {
      Fail(place(), std::string("template \"") + name + "\" cannot be used: " + err.what());
    }
    used.Plan = Templates::PlanFor(*used.Root);
    return used;
  }

  // Many copies of one template in columns: "pos" (x y z per copy, flat), optional "rot"
  // and "scale" likewise, and "set": element -> field -> one value per copy.
  void ReadBatch(SceneObject* parent) {
    const CopyPlan& plan = *TemplateFor("batch").Plan;
    const auto n = static_cast<std::size_t>(Next().Number);
    Nesting(plan.Depth, _place);
    Making(plan.Objects.size(), n, _place, "count");
    const Step& placed = Next();
    const std::int64_t base = placed.Number;
    const ScenePlan::Columns& columns = _plan->ColumnsList[placed.Index];
    auto column = [&](std::size_t start) {
      return start == ScenePlan::Columns::None ? nullptr : _plan->Floats.data() + start;
    };
    const float* pos = column(columns.Pos);
    const float* rot = column(columns.Rot);
    const float* scale = column(columns.Scale);
    std::vector<FieldColumns> sets;
    const std::size_t stride = plan.Objects.size() + plan.Components.size();
    IdRange(base, n * stride, _place);
    IdSlots(base, n * stride);
    const std::int64_t setCount = Next().Number;
    CopyKinds kinds(plan, static_cast<std::size_t>(setCount));
    for (std::int64_t s = 0; s < setCount; ++s) {
      const Step& key = Next();
      std::string sp = _place + "/set/" + std::string(_plan->Keys[key.Index]);
      std::size_t k = ElementNumber(key, stride, sp);
      if (!key.Value->is_object()) Fail(sp, "expected an object of columns");
      sets.push_back({k, JsonReader(*key.Value, &_fixups, _file, sp), sp});
      kinds.AddColumns(k, *key.Value);
    }
    std::vector<std::size_t> setRefs(sets.size() + 1);  // where each set's references start
    std::vector<std::uint32_t> setPlaces(sets.size(), UINT32_MAX);  // each reader's top place
    for (std::size_t i = 0; i < n; ++i) {
      CopyKinds::Kind* kind = kinds.Of(i, _recorded);
      if (kind && !kind->Recorded) Record(*kind, kinds, plan, sets);
      const MadeKind* made = kind ? kind->Made : nullptr;
      KindRefs refs(made, sets, setPlaces, _fixups, static_cast<std::int32_t>(i));
      SceneObject* o = ObjectCopier::Make(made ? *made->Plan : plan, &_objects, &_comps, made ? &refs : nullptr);
      _pending.push_back(o);
      Elements(plan, _objects, _comps, _elements);
      if (base >= 0)
        for (std::size_t k = 0; k < stride; ++k) Claim(base + static_cast<std::int64_t>(i * stride + k), _elements[k]);
      Node& node = o->GetNode();
      const float* pp = pos ? pos + 3 * i : nullptr;
      const float* rp = rot ? rot + 4 * i : nullptr;
      const float* sp = scale ? scale + 3 * i : nullptr;
      glm::vec3 p = pp ? glm::vec3(pp[0], pp[1], pp[2]) : node.LocalPosition();
      glm::quat q = rp ? glm::quat(rp[3], rp[0], rp[1], rp[2]) : node.LocalRotation();
      glm::vec3 sc = sp ? glm::vec3(sp[0], sp[1], sp[2]) : node.LocalScale();
      node.SetLocal(p, q, sc);
      if (!made) {
        for (std::size_t f = 0; f < sets.size(); ++f) {
          FieldColumns& fc = sets[f];
          setRefs[f] = _fixups.List.size();
          fc.Reader.SetRow(static_cast<long>(i));
          const Target& t = _elements[fc.Element];
          if (t.Comp()) t.Comp()->Fields(fc.Reader);
          else Fail(fc.Place, "columns are only for component fields");
        }
        setRefs[sets.size()] = _fixups.List.size();
        if (!kind) kinds.Read(i, o, setRefs);
      }
      _pending.pop_back();
      Keep(o, parent);
    }
  }

  // A batch's "set" entry: the element, its columns' reader and its place.
  struct FieldColumns {
    std::size_t Element;
    JsonReader Reader;
    std::string Place;
  };

  // A kind of copy made from its recording (see CopyKinds), for every batch of the load that
  // has copies of that kind.
  struct MadeKind {
    const CopyPlan* Template = nullptr;
    std::vector<std::size_t> Elements;    // of the "set" entries, in order
    std::vector<std::string_view> Names;  // of their columns, in order
    std::vector<const Doc*> Values;       // the copies' values, one per column
    std::shared_ptr<CopyPlan> Plan;       // null: could not be recorded
    // The references the columns left, each with the number of the set that left it.
    std::vector<RefFixup> Refs;
    std::vector<std::uint32_t> RefSets;
    std::size_t Batch = SIZE_MAX;  // made for one batch only (references below its columns' tops)
  };

  // Copies of a batch whose columns give them the same values come out the same. A level's
  // batches hold thousands of copies of a few such kinds (a block's type and materials): once a
  // kind is seen a second time, its first copy is recorded as the columns left it, and the
  // other copies of that kind, in that batch and in the load's later batches, are made from the
  // recording without reading a column. The first copy of each kind, and any whose values
  // cannot be told apart, are read from the columns as ever, so a fault of the file is met where
  // and as it was.
  class CopyKinds {
   public:
    struct Kind {
      std::vector<const Doc*> Values;          // one per column
      SceneObject* First = nullptr;            // read from the columns
      std::vector<std::size_t> FirstRefs;      // where each set's references start in the fixups
      bool Recorded = false;                   // recorded, or found not to be
      const MadeKind* Made = nullptr;          // set once recorded
    };

    CopyKinds(const CopyPlan& plan, std::size_t sets) : _plan(plan), _usable(sets > 0), _batch(++Batches()) {}

    // The columns of a "set" entry for element k, every one (read by the component or not).
    void AddColumns(std::size_t k, const Doc& entry) {
      _elements.push_back(k);
      for (auto it = entry.begin(); it != entry.end(); ++it) {
        // As the reader takes them; a column it would refuse leaves every copy to it.
        const Doc& c = *it;
        _names.push_back(it.key());
        if (c.is_array()) {
          _columns.push_back({&c, nullptr, false});
          continue;
        }
        if (c.is_object()) {
          auto all = c.find("all"), values = c.find("values"), index = c.find("index");
          if (all != c.end()) {
            _columns.push_back({&*all, nullptr, true});
            continue;
          }
          if (values != c.end() && index != c.end() && values->is_array() && index->is_array()) {
            _columns.push_back({&*values, &*index, false});
            continue;
          }
        }
        _usable = false;
      }
      _values.resize(_columns.size());
    }

    // The kind copy `row` is of, when it was seen before in this batch or made in an earlier
    // one (among made); else null.
    Kind* Of(std::size_t row, const std::vector<std::unique_ptr<MadeKind>>& made) {
      if (!Values(row)) return nullptr;
      for (Kind& k : _kinds)
        if (SameValues(k.Values)) return &k;
      if (_kinds.size() >= MaxKinds) return nullptr;
      for (const auto& m : made) {
        if (m->Template != &_plan || m->Elements != _elements || m->Names != _names) continue;
        if (m->Batch != SIZE_MAX && m->Batch != _batch) continue;
        if (!SameValues(m->Values)) continue;
        Kind k;
        k.Values = _values;
        k.Recorded = true;
        k.Made = m->Plan ? m.get() : nullptr;
        _kinds.push_back(std::move(k));
        return &_kinds.back();
      }
      return nullptr;
    }
    // Copy `row`, of no kind seen before, was read from the columns; firstRefs: where each
    // set's references start in the fixups, and where the last one's end.
    void Read(std::size_t row, SceneObject* copy, const std::vector<std::size_t>& firstRefs) {
      if (_kinds.size() >= MaxKinds || !Values(row)) return;
      Kind k;
      k.Values = _values;
      k.First = copy;
      k.FirstRefs = firstRefs;
      _kinds.push_back(std::move(k));
    }

    const std::vector<std::size_t>& ElementList() const { return _elements; }
    const std::vector<std::string_view>& Names() const { return _names; }
    std::size_t Batch() const { return _batch; }

   private:
    // A column: a value per copy (Values a list), one for all, or a few shared out by number.
    struct Column {
      const Doc* Values;
      const Doc* Index;
      bool All;
    };
    // Beyond this many kinds a batch's copies are taken to differ too much to be worth it.
    static constexpr std::size_t MaxKinds = 16;
    static std::size_t& Batches() {
      static std::size_t batches = 0;
      return batches;
    }

    // Fills the row's values; false when a column has none for it the reader would take.
    bool Values(std::size_t row) {
      if (!_usable) return false;
      for (std::size_t c = 0; c < _columns.size(); ++c) {
        const Column& col = _columns[c];
        const Doc* v = nullptr;
        if (col.All) v = col.Values;
        else if (!col.Index) v = row < col.Values->size() ? &(*col.Values)[row] : nullptr;
        else if (row < col.Index->size() && (*col.Index)[row].is_number_unsigned() &&
                 (*col.Index)[row].get<std::size_t>() < col.Values->size())
          v = &(*col.Values)[(*col.Index)[row].get<std::size_t>()];
        if (!v) return false;
        _values[c] = v;
      }
      return true;
    }
    bool SameValues(const std::vector<const Doc*>& values) const {
      for (std::size_t c = 0; c < _values.size(); ++c)
        if (!Same(*values[c], *_values[c])) return false;
      return true;
    }
    // The same kind and content (1 and 1.0 count as different: reading them may differ).
    static bool Same(const Doc& a, const Doc& b) {
      if (&a == &b) return true;
      if (a.kind() != b.kind() || a.size() != b.size()) return false;
      switch (a.kind()) {
        case Doc::Kind::Null: return true;
        case Doc::Kind::Boolean: return a.get<bool>() == b.get<bool>();
        case Doc::Kind::Integer: return a.get<std::int64_t>() == b.get<std::int64_t>();
        case Doc::Kind::Unsigned: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        case Doc::Kind::Float: {
          const double x = a.get<double>(), y = b.get<double>();
          return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case Doc::Kind::String: return a.str() == b.str();
        case Doc::Kind::Array:
          for (std::size_t i = 0; i < a.size(); ++i)
            if (!Same(a[i], b[i])) return false;
          return true;
        case Doc::Kind::Object:
          for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !Same(*x, *y)) return false;
          return true;
      }
      return false;
    }

    const CopyPlan& _plan;
    bool _usable;
    std::size_t _batch;
    std::vector<std::size_t> _elements;
    std::vector<std::string_view> _names;
    std::vector<Column> _columns;
    std::vector<const Doc*> _values;  // of the row asked for last
    std::vector<Kind> _kinds;
  };

  // A kind's first copy recorded, with the references its columns left pending. It stays
  // unrecorded (its copies read from the columns) unless the recording meets each of them once,
  // in the order the columns left them, so that its copies leave the same fixups in the same
  // order.
  void Record(CopyKinds::Kind& kind, const CopyKinds& kinds, const CopyPlan& plan, std::vector<FieldColumns>& sets) {
    kind.Recorded = true;
    auto made = std::make_unique<MadeKind>();
    made->Template = &plan;
    made->Elements = kinds.ElementList();
    made->Names = kinds.Names();
    made->Values = kind.Values;
    std::vector<const void*> fields;
    const std::size_t firstRef = kind.FirstRefs.front(), endRef = kind.FirstRefs.back();
    for (std::size_t r = firstRef; r < endRef; ++r) fields.push_back(_fixups.List[r].Field);
    std::shared_ptr<CopyPlan> recorded = ObjectCopier::Record(*kind.First, fields);
    bool usable = recorded->Objects.size() == plan.Objects.size() &&
                  recorded->Components.size() == plan.Components.size() && recorded->PendingMet.size() == fields.size();
    for (std::size_t r = 0; usable && r < fields.size(); ++r) usable = recorded->PendingMet[r] == r;
    if (usable) {
      // Columns set component fields only: the objects are the template's, placed as it places
      // them (a placement read back from a copy may differ in its last bit).
      recorded->Objects = plan.Objects;
      made->Plan = std::move(recorded);
      for (std::uint32_t set = 0; set + 1 < kind.FirstRefs.size(); ++set)
        for (std::size_t r = kind.FirstRefs[set]; r < kind.FirstRefs[set + 1]; ++r) {
          const RefFixup& f = _fixups.List[r];
          made->Refs.push_back(f);
          made->RefSets.push_back(set);
          // A reference below the top of its column is named by a place of this batch's own.
          if (f.Container != sets[set].Reader.TopPlace()) made->Batch = kinds.Batch();
        }
    }
    kind.Made = made->Plan ? made.get() : nullptr;
    // Later batches look among the first few hundred; the others serve their own batch.
    (_recorded.size() < MaxRecorded ? _recorded : _recordedUnlisted).push_back(std::move(made));
  }

  // A copy's pending references as fixups of its own, as its columns would have left them.
  class KindRefs final : public ObjectCopier::PendingRefs {
   public:
    KindRefs(const MadeKind* made, std::vector<FieldColumns>& sets, std::vector<std::uint32_t>& places, RefFixups& out,
             std::int32_t row)
        : _made(made), _sets(sets), _places(places), _out(out), _row(row) {}
    void Met(std::uint32_t number, void* field) override {
      RefFixup f = _made->Refs[number];
      f.Field = field;
      f.Row = _row;
      if (_made->Batch == SIZE_MAX) {
        const std::uint32_t set = _made->RefSets[number];
        if (_places[set] == UINT32_MAX) _places[set] = _sets[set].Reader.TopPlace();
        f.Container = _places[set];
      }
      _out.List.push_back(f);
    }

   private:
    const MadeKind* _made;
    std::vector<FieldColumns>& _sets;
    std::vector<std::uint32_t>& _places;  // the sets' top places, found once a batch
    RefFixups& _out;
    std::int32_t _row;
  };

  SceneObject* ReadInstance() {
    const Used& used = TemplateFor("template");
    const CopyPlan& plan = *used.Plan;
    const std::int64_t base = Next().Number;
    Nesting(plan.Depth, _place);
    Making(plan.Objects.size(), 1, _place);
    IdRange(base, plan.Objects.size() + plan.Components.size(), _place);
    SceneObject* o = ObjectCopier::Make(plan, &_objects, &_comps);
    _pending.push_back(o);
    Elements(plan, _objects, _comps, _elements);
    if (base >= 0)
      for (std::size_t k = 0; k < _elements.size(); ++k)
        Register(base + static_cast<std::int64_t>(k), _elements[k], _place);
    ApplyProps(_plan->PropsList[Next().Index], o, _place);
    const std::int64_t setCount = Next().Number;
    for (std::int64_t s = 0; s < setCount; ++s) {
      const Step& key = Next();
      std::string sp = _place + "/set/" + std::string(_plan->Keys[key.Index]);
      std::size_t k = ElementNumber(key, _elements.size(), sp);
      if (_elements[k].Comp()) ReadFields(*key.Value, _elements[k].Comp(), sp);
      else {
        if (!key.Value->is_object()) Fail(sp, "expected an object");
        ApplyProps(ScenePlan::ReadProps(*key.Value, _file, sp), _elements[k].Object(), sp);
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
  const ScenePlan* _plan = nullptr;
  std::size_t _at = 0;  // the plan's next step
  std::string _place;   // of the entry being read, for messages
  std::vector<std::pair<bool, ComponentRegistry::Factory>> _factories;  // by the plan's class number
  std::vector<Used> _templates;                                          // by the plan's template number
  static constexpr std::size_t MaxRecorded = 256;
  std::vector<std::unique_ptr<MadeKind>> _recorded, _recordedUnlisted;  // kinds of copies recorded (CopyKinds)
  // Made by the copy being read; a copy reads no other entry, so one set serves them all.
  std::vector<SceneObject*> _objects;
  std::vector<Component*> _comps;
  std::vector<Target> _elements;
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
  return FromPlan(ScenePlan::Make(doc, fileName), fileName);
}

std::vector<SceneObject*> SceneFile::FromPlan(const ScenePlan& plan, const std::string& fileName) {
  return Loader(fileName).Run(plan);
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
