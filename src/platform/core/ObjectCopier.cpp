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

struct TreeIndex {
  std::unordered_map<const SceneObject*, int> Objects;
  std::unordered_map<const Component*, int> Components;
};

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
  TapeReader(const CopyPlan& plan, std::size_t at, const std::vector<SceneObject*>& objects,
             const std::vector<Component*>& components, ObjectCopier::PendingRefs* pending)
      : _plan(plan), _at(at), _objects(objects), _components(components), _pending(pending) {}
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
    const std::uint32_t pending = Pending();
    v = GetObject();
    Report(pending, &v);
  }
  void NodeRef(const char*, Node*& v) override {
    const std::uint32_t pending = Pending();
    SceneObject* o = GetObject();
    v = o ? &o->GetNode() : nullptr;
    Report(pending, &v);
  }
  void ComponentRef(const char*, Component*, void* field, ComponentRefSetter set) override {
    const std::uint32_t pending = Pending();
    unsigned char kind;
    Get(kind);
    Component* c = nullptr;
    if (kind == RefOutside) Get(c);
    else if (kind == RefInside) {
      int i;
      Get(i);
      c = _components[static_cast<std::size_t>(i)];
    }
    set(field, c);
    Report(pending, field);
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
  static constexpr std::uint32_t NotPending = UINT32_MAX;
  // The number of a pending reference the tape has next, if it has one.
  std::uint32_t Pending() {
    if (_plan.PendingMet.empty() || _plan.Tape[_at] != RefPending) return NotPending;
    ++_at;
    std::uint32_t number;
    Get(number);
    return number;
  }
  void Report(std::uint32_t pending, void* field) {
    if (pending != NotPending && _pending) _pending->Met(pending, field);
  }
  SceneObject* GetObject() {
    unsigned char kind;
    Get(kind);
    SceneObject* o = nullptr;
    if (kind == RefOutside) Get(o);
    else if (kind == RefInside) {
      int i;
      Get(i);
      o = _objects[static_cast<std::size_t>(i)];
    }
    return o;
  }
  const CopyPlan& _plan;
  std::size_t _at;
  const std::vector<SceneObject*>& _objects;
  const std::vector<Component*>& _components;
  ObjectCopier::PendingRefs* _pending;
};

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
  e.FirstComponent = static_cast<int>(plan.Components.size());
  for (const auto& c : o.Components()) {
    if (c->IsDestroyed()) continue;
    if (!ComponentRegistry::IsRegistered(c->TypeName()))
      throw std::logic_error(std::string("cannot copy unregistered component class ") + c->TypeName());
    index.Components[c.get()] = static_cast<int>(plan.Components.size());
    plan.Components.push_back({c->TypeName(), ComponentRegistry::FactoryOf(c->TypeName()), c->Enabled(), 0});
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
  Walk(root, -1, 1, *plan, index, order);
  TapeWriter writer(*plan, index, pending);
  std::size_t ci = 0;
  for (const SceneObject* o : order) {
    for (const auto& c : o->Components()) {
      if (c->IsDestroyed()) continue;
      plan->Components[ci++].TapeBegin = plan->Tape.size();
      c->Fields(writer);
    }
  }
  return plan;
}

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
    if (e.Parent >= 0) o->GetNode().SetParent(&objects[static_cast<std::size_t>(e.Parent)]->GetNode(), false);
    if (!e.Active) o->SetActive(false);
    o->ReserveComponents(static_cast<std::size_t>(e.ComponentCount));
    for (int i = 0; i < e.ComponentCount; ++i) {
      const auto& ce = plan.Components[static_cast<std::size_t>(e.FirstComponent + i)];
      auto c = ce.Make();
      c->SetEnabled(ce.Enabled);
      components.push_back(o->AttachLoaded(std::move(c)));
    }
    objects.push_back(o);
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    TapeReader reader(plan, plan.Components[i].TapeBegin, objects, components, pending);
    components[i]->Fields(reader);
  }
  return objects.empty() ? nullptr : objects[0];
}

}  // namespace qr
