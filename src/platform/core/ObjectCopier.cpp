/*
 * Copies a tree of scene objects in two phases: the tree is recorded once into a plan, and copies
 * are then built from that plan alone. Recording numbers the objects and live components first,
 * then runs each component's Fields through a writer that packs the values end to end on a byte
 * tape. Making creates all objects and components before it sets any reference, so a reference may
 * point anywhere in the tree. Where a class has a copy function and its references allow it, a
 * prototype is read from the tape once and copied whole. The tape holds no field names or types,
 * so Fields must visit the same fields in the same order for writing and reading.
 */
#include "platform/core/ObjectCopier.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/Curve.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Scene.hpp"

namespace qr {

namespace {

// A pending reference is its number followed by one of the others (the field's present value).
enum : unsigned char { RefNull = 0, RefOutside = 1, RefInside = 2, RefPending = 3 };

// Maps each object and live component to its position in the plan's lists. A pointer found here
// goes on the tape as an index, which each copy looks up in its own tables. One not found counts
// as outside the tree, and that includes a destroyed component within it.
struct TreeIndex {
  std::unordered_map<const SceneObject*, int> Objects;
  std::unordered_map<const Component*, int> Components;
};

// Appends each visited field to the tape and leaves the field itself unchanged. A float followed
// by a reference to object 2 takes 4 + 1 + 4 = 9 bytes: the value, RefInside and the index. If
// that reference is also pending number 0, RefPending and the number come before its tag, which
// makes 14 bytes.
class TapeWriter final : public FieldVisitor {
 public:
  TapeWriter(CopyPlan& plan, const TreeIndex& index, const std::vector<const void*>& pending)
      : _plan(plan), _index(index), _pending(pending) {}
  bool IsLoading() const override { return false; }
  void Value(const char*, bool& v) override { Put(v); }
  void Value(const char*, int& v) override { Put(v); }
  void Value(const char*, unsigned& v) override { Put(v); }
  void Value(const char*, float& v) override { Put(v); }
  void Value(const char*, double& v) override { Put(v); }
  void Value(const char*, std::string& v) override {
    // A string cannot be stored as raw bytes, so the tape gets its index in Strings; the size
    // before push_back is that index. Curves work the same way.
    Put(static_cast<std::uint32_t>(_plan.Strings.size()));
    _plan.Strings.push_back(v);
  }
  void Value(const char*, glm::vec2& v) override { Put(v); }
  void Value(const char*, glm::vec3& v) override { Put(v); }
  void Value(const char*, glm::vec4& v) override { Put(v); }
  void Value(const char*, glm::ivec2& v) override { Put(v); }
  void Value(const char*, glm::quat& v) override { Put(v); }
  void Value(const char*, Curve& v) override {
    Put(static_cast<std::uint32_t>(_plan.Curves.size()));
    _plan.Curves.push_back(v);
  }
  void ObjectRef(const char*, SceneObject*& v) override {
    // Pending references are matched by the address of the field, not by its value, so two fields
    // holding the same pointer stay distinct.
    PutPending(&v);
    PutObject(v);
  }
  void NodeRef(const char*, Node*& v) override {
    PutPending(&v);
    PutObject(v ? v->Object() : nullptr);
  }
  void ComponentRef(const char*, Component* current, void* field, ComponentRefSetter) override {
    PutPending(field);
    if (!current) return Put(RefNull);
    auto it = _index.Components.find(current);
    if (it == _index.Components.end()) {
      Put(RefOutside);
      Put(current);
    } else {
      Put(RefInside);
      Put(it->second);
    }
  }
  bool BeginRecord(const char*) override { return true; }
  void EndRecord() override {}
  bool BeginArray(const char*, std::size_t& size) override {
    Put(static_cast<std::uint64_t>(size));
    return true;
  }
  void EndArray() override {}

 private:
  // Values are packed without padding: after a bool at offset 0, an int starts at offset 1. Hence
  // memcpy, which needs no alignment; T must be trivially copyable.
  template <class T> void Put(const T& v) {
    auto n = _plan.Tape.size();
    _plan.Tape.resize(n + sizeof(T));
    std::memcpy(_plan.Tape.data() + n, &v, sizeof(T));
  }
  void PutObject(SceneObject* o) {
    if (!o) return Put(RefNull);
    auto it = _index.Objects.find(o);
    if (it == _index.Objects.end()) {
      Put(RefOutside);
      // The raw address is kept, so every copy refers to the same outside object. The plan does
      // not own it, and it must still exist when the plan is used: a node reference calls GetNode
      // on it.
      Put(o);
    } else {
      Put(RefInside);
      Put(it->second);
    }
  }
  void PutPending(const void* field) {
    for (std::size_t i = 0; i < _pending.size(); ++i)
      if (_pending[i] == field) {
        const auto number = static_cast<std::uint32_t>(i);
        Put(RefPending);
        Put(number);
        // Decode looks for RefPending only when PendingMet is not empty, so the number must be
        // added whenever that tag is written.
        _plan.PendingMet.push_back(number);
        return;
      }
  }
  CopyPlan& _plan;
  const TreeIndex& _index;
  const std::vector<const void*>& _pending;
};

class TapeReader final : public FieldVisitor {
 public:
  using RefField = CopyPlan::RefField;
  // seen: where the reference fields lie and what they take, when given.
  TapeReader(const CopyPlan& plan, std::size_t at, const std::vector<SceneObject*>& objects,
             const std::vector<Component*>& components, ObjectCopier::PendingRefs* pending,
             std::vector<std::pair<void*, RefField>>* seen = nullptr)
      : _plan(plan), _at(at), _objects(objects), _components(components), _pending(pending), _seen(seen) {}
  bool IsLoading() const override { return true; }
  void Value(const char*, bool& v) override { Get(v); }
  void Value(const char*, int& v) override { Get(v); }
  void Value(const char*, unsigned& v) override { Get(v); }
  void Value(const char*, float& v) override { Get(v); }
  void Value(const char*, double& v) override { Get(v); }
  void Value(const char*, std::string& v) override {
    std::uint32_t i;
    Get(i);
    v = _plan.Strings[i];
  }
  void Value(const char*, glm::vec2& v) override { Get(v); }
  void Value(const char*, glm::vec3& v) override { Get(v); }
  void Value(const char*, glm::vec4& v) override { Get(v); }
  void Value(const char*, glm::ivec2& v) override { Get(v); }
  void Value(const char*, glm::quat& v) override { Get(v); }
  void Value(const char*, Curve& v) override {
    std::uint32_t i;
    Get(i);
    v = _plan.Curves[i];
  }
  void ObjectRef(const char*, SceneObject*& v) override {
    RefField r = Decode(RefField::Of::Object);
    v = GetObject(r);
    Report(r, &v);
  }
  void NodeRef(const char*, Node*& v) override {
    RefField r = Decode(RefField::Of::Node);
    SceneObject* o = GetObject(r);
    v = o ? &o->GetNode() : nullptr;
    Report(r, &v);
  }
  void ComponentRef(const char*, Component*, void* field, ComponentRefSetter set) override {
    RefField r = Decode(RefField::Of::Component);
    Component* c = GetRef(r, _components);
    // The field's address is untyped, so the pointer is assigned through the setter. It is kept in
    // r because PointRefs needs it again for each whole copy.
    r.Set = set;
    set(field, c);
    Report(r, field);
  }
  bool BeginRecord(const char*) override { return true; }
  void EndRecord() override {}
  bool BeginArray(const char*, std::size_t& size) override {
    std::uint64_t n;
    Get(n);
    size = static_cast<std::size_t>(n);
    return true;
  }
  void EndArray() override {}

 private:
  template <class T> void Get(T& v) {
    std::memcpy(&v, _plan.Tape.data() + _at, sizeof(T));
    _at += sizeof(T);
  }
  // A reference field begins: its number if the tape has a pending reference next.
  RefField Decode(RefField::Of type) {
    RefField r;
    r.Type = type;
    // The tags all differ, so one byte is enough to recognise a pending prefix. Without a prefix
    // _at stays put, leaving the value's own tag for GetRef.
    if (!_plan.PendingMet.empty() && _plan.Tape[_at] == RefPending) {
      ++_at;
      Get(r.Pending);
    }
    return r;
  }
  void Report(const RefField& r, void* field) {
    if (r.Pending != UINT32_MAX && _pending) _pending->Met(r.Pending, field);
    if (_seen) _seen->emplace_back(field, r);
  }
  SceneObject* GetObject(RefField& r) { return GetRef(r, _objects); }
  // A reference on the tape: none, one outside the copy, or one into the copy's own table.
  template <class T> T* GetRef(RefField& r, const std::vector<T*>& inside) {
    unsigned char kind;
    Get(kind);
    T* p = nullptr;
    if (kind == RefOutside) {
      Get(p);
      r.Outside = p;
    } else if (kind == RefInside) {
      Get(r.Inside);
      p = inside[static_cast<std::size_t>(r.Inside)];
    }
    return p;
  }
  const CopyPlan& _plan;
  std::size_t _at;
  const std::vector<SceneObject*>& _objects;
  const std::vector<Component*>& _components;
  ObjectCopier::PendingRefs* _pending;
  std::vector<std::pair<void*, RefField>>* _seen;
};

// A component made from its entry's tape for copies to copy whole, with its reference fields;
// none (the copies read the tape) when a reference lies outside the component itself (in a
// list), where a copy of it could not point.
void MakeCopied(CopyPlan& plan, CopyPlan::ComponentEntry& ce, const ComponentRegistry::Copying& copying) {
  if (!copying.Copy) return;
  std::unique_ptr<Component> made = ce.Make();
  // Make does not call SetEnabled on a component copied whole, so the prototype must carry the
  // state.
  made->SetEnabled(ce.Enabled);
  // Its references inside the tree stay empty: every copy points its own.
  const std::vector<SceneObject*> noObjects(plan.Objects.size(), nullptr);
  // Full length, so an index read from the tape still finds an entry, a null one.
  const std::vector<Component*> noComponents(plan.Components.size(), nullptr);
  std::vector<std::pair<void*, CopyPlan::RefField>> seen;
  TapeReader reader(plan, ce.TapeBegin, noObjects, noComponents, nullptr, &seen);
  made->Fields(reader);
  // The cast gives the start of the complete object, even if its Component part lies further in.
  // PointRefs starts from the same place, so the offsets fit there.
  const char* base = static_cast<const char*>(dynamic_cast<const void*>(made.get()));
  for (auto& [field, ref] : seen) {
    const char* at = static_cast<const char*>(field);
    // The whole pointer has to lie inside the component. With a Size of 64 and 8-byte pointers,
    // offset 56 is the last one accepted; a list element on the heap fails.
    if (at < base || at + sizeof(void*) > base + copying.Size) return;
    ref.Offset = static_cast<std::size_t>(at - base);
    ce.Refs.push_back(ref);
  }
  // Set only once all references have passed. Make chooses its path by ce.Copy, so an early return
  // above keeps the component on the tape even if some Refs were already added.
  ce.Copy = copying.Copy;
  ce.Made = std::move(made);
}

// A component copied whole points its references into its own copy of the tree, as the tape
// would have.
void PointRefs(const CopyPlan::ComponentEntry& ce, Component* c, const std::vector<SceneObject*>& objects,
               const std::vector<Component*>& components, ObjectCopier::PendingRefs* pending) {
  char* base = static_cast<char*>(dynamic_cast<void*>(c));
  for (const CopyPlan::RefField& r : ce.Refs) {
    void* field = base + r.Offset;
    const auto inside = static_cast<std::size_t>(r.Inside);
    switch (r.Type) {
      case CopyPlan::RefField::Of::Object:
        *static_cast<SceneObject**>(field) = r.Inside >= 0 ? objects[inside] : static_cast<SceneObject*>(r.Outside);
        break;
      case CopyPlan::RefField::Of::Node: {
        // For a node reference Outside holds the owning object, as on the tape, so both cases end
        // in GetNode.
        SceneObject* o = r.Inside >= 0 ? objects[inside] : static_cast<SceneObject*>(r.Outside);
        *static_cast<Node**>(field) = o ? &o->GetNode() : nullptr;
        break;
      }
      case CopyPlan::RefField::Of::Component:
        r.Set(field, r.Inside >= 0 ? components[inside] : static_cast<Component*>(r.Outside));
        break;
    }
    if (r.Pending != UINT32_MAX && pending) pending->Met(r.Pending, field);
  }
}

// Numbers the tree depth first, each object before its children. A root with children A and B,
// where A has a child C, gives root 0, A 1, C 2, B 3. A parent's index is therefore always below
// its child's, which Make relies on. A root alone has depth 1.
void Walk(const SceneObject& o, int parent, std::size_t depth, CopyPlan& plan, TreeIndex& index,
          std::vector<const SceneObject*>& order) {
  int self = static_cast<int>(plan.Objects.size());
  plan.Depth = std::max(plan.Depth, depth);
  index.Objects[&o] = self;
  order.push_back(&o);
  CopyPlan::ObjectEntry e;
  e.Name = o.Name();
  e.Tag = o.Tag();
  e.TemplateName = o.TemplateName();
  e.Layer = o.Layer();
  e.Active = o.ActiveSelf();
  e.Parent = parent;
  e.Position = o.GetNode().LocalPosition();
  e.Rotation = o.GetNode().LocalRotation();
  e.Scale = o.GetNode().LocalScale();
  // The object's components are added before its children are walked, so they form one unbroken
  // run from here.
  e.FirstComponent = static_cast<int>(plan.Components.size());
  for (const auto& c : o.Components()) {
    if (c->IsDestroyed()) continue;
    if (!ComponentRegistry::IsRegistered(c->TypeName()))
      throw std::logic_error(std::string("cannot copy unregistered component class ") + c->TypeName());
    index.Components[c.get()] = static_cast<int>(plan.Components.size());
    CopyPlan::ComponentEntry ce;
    ce.TypeName = c->TypeName();
    ce.Make = ComponentRegistry::FactoryOf(ce.TypeName);
    ce.Enabled = c->Enabled();
    plan.Components.push_back(std::move(ce));
    ++e.ComponentCount;
  }
  plan.Objects.push_back(std::move(e));
  for (Node* child : o.GetNode().Children()) Walk(*child->Object(), self, depth + 1, plan, index, order);
}

}  // namespace

std::shared_ptr<CopyPlan> ObjectCopier::Record(const SceneObject& root, const std::vector<const void*>& pending) {
  auto plan = std::make_shared<CopyPlan>();
  TreeIndex index;
  std::vector<const SceneObject*> order;
  // The whole tree is indexed before any field is written, since a component may refer to an
  // object that comes later in the walk.
  Walk(root, -1, 1, *plan, index, order);
  TapeWriter writer(*plan, index, pending);
  std::size_t ci = 0;
  for (const SceneObject* o : order) {
    for (const auto& c : o->Components()) {
      // Must skip exactly what Walk skipped, or ci would give a component the tape position of
      // another.
      if (c->IsDestroyed()) continue;
      plan->Components[ci++].TapeBegin = plan->Tape.size();
      c->Fields(writer);
    }
  }
  // Runs last because the prototypes' empty tables take their size from the finished plan.
  for (auto& ce : plan->Components) MakeCopied(*plan, ce, ComponentRegistry::CopyingOf(ce.TypeName));
  return plan;
}

// Returns the root of the new tree, or null for an empty plan. Lists passed in are cleared first
// and end up in the plan's order, root first.
SceneObject* ObjectCopier::Make(const CopyPlan& plan, std::vector<SceneObject*>* madeOut,
                                std::vector<Component*>* madeComponentsOut, PendingRefs* pending) {
  // The caller's lists when given: a batch of copies then reuses them.
  std::vector<SceneObject*> ownObjects;
  std::vector<Component*> ownComponents;
  std::vector<SceneObject*>& objects = madeOut ? *madeOut : ownObjects;
  std::vector<Component*>& components = madeComponentsOut ? *madeComponentsOut : ownComponents;
  objects.clear();
  components.clear();
  objects.reserve(plan.Objects.size());
  components.reserve(plan.Components.size());
  for (const auto& e : plan.Objects) {
    SceneObject* o = Scene::CreateDetached(e.Name);
    o->SetTag(e.Tag);
    o->SetLayer(e.Layer);
    o->SetTemplateName(e.TemplateName);
    o->GetNode().SetLocal(e.Position, e.Rotation, e.Scale);
    // The parent was made in an earlier round. The recorded placement is local, so keepWorld is
    // false; true would recompute it against the new parent.
    if (e.Parent >= 0) o->GetNode().SetParent(&objects[static_cast<std::size_t>(e.Parent)]->GetNode(), false);
    if (!e.Active) o->SetActive(false);
    o->ReserveComponents(static_cast<std::size_t>(e.ComponentCount));
    for (int i = 0; i < e.ComponentCount; ++i) {
      const auto& ce = plan.Components[static_cast<std::size_t>(e.FirstComponent + i)];
      std::unique_ptr<Component> c;
      if (ce.Copy) {
        c = ce.Copy(*ce.Made);
      } else {
        c = ce.Make();
        c->SetEnabled(ce.Enabled);
      }
      components.push_back(o->AttachLoaded(std::move(c)));
    }
    objects.push_back(o);
  }
  // References wait for this second pass: object 0 may refer to object 3, which did not exist
  // while object 0 was being made.
  for (std::size_t i = 0; i < components.size(); ++i) {
    const auto& ce = plan.Components[i];
    if (ce.Copy) {
      PointRefs(ce, components[i], objects, components, pending);
      continue;
    }
    TapeReader reader(plan, ce.TapeBegin, objects, components, pending);
    components[i]->Fields(reader);
  }
  return objects.empty() ? nullptr : objects[0];
}

}  // namespace qr
