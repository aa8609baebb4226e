/*
 * Moves object trees into and out of the live scene and drives their components through their
 * lifecycle. AddToScene marks a tree as present and activates it; activation wakes and enables
 * components and queues start steps, which RunStartSteps drains before RunUpdates will call those
 * components. Destruction has two stages: hooks run and everything is marked dead at once, while
 * FlushDestroyed frees the memory later, so it must not run inside the start or update loops.
 * Hooks may call back into these methods, so the loops that run them go by index and recheck
 * flags.
 */
#include "platform/core/Scene.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Application.hpp"
#include "platform/core/ObjectCopier.hpp"
#include "platform/core/Templates.hpp"

namespace qr {

namespace {
// Eight bytes must be readable at flags. The copy into a word avoids an alignment demand, since
// the caller may begin at an uneven position.
bool IdleEight(const unsigned char* flags) {
  std::uint64_t word;
  std::memcpy(&word, flags, sizeof word);
  return word == 0;
}
}  // namespace

SceneObject* Scene::CreateDetached(const std::string& name) { return new SceneObject(name); }

// Children go before their parent. This calls no lifecycle hooks itself; FlushDestroyed also uses
// it, for trees whose hooks DestroyTree has already dealt with.
void Scene::DeleteDetached(SceneObject* object) {
  if (!object) return;
  // Deleting a child leaves its parent's list alone, so the list needs no copy.
  const std::vector<Node*>& children = object->_node.Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    SceneObject::PrefetchChildrenAhead(children, i, true);
    DeleteDetached(children[i]->Object());
  }
  delete object;
}

SceneObject* Scene::CreateObject(const std::string& name, Node* parent) {
  SceneObject* o = CreateDetached(name);
  AddToScene(o, parent, true);
  return o;
}

// Counting, indexing and rooting come before Activate, so a hook that searches the scene from
// Awake already finds the new tree.
void Scene::AddToScene(SceneObject* object, Node* parent, bool runLifecycle) {
  if (parent) object->GetNode().SetParent(parent, false);
  std::size_t added = 0;
  SetInScene(object, added);
  _objectCount += added;
  if (!parent) InsertRoot(object);
  if (runLifecycle && Application::IsPlaying()) Activate(object);
}

// Marks the whole subtree, inactive objects included, and adds its size to count: an object with
// two childless children adds 3.
void Scene::SetInScene(SceneObject* o, std::size_t& count) {
  ++count;
  o->_inScene = true;
  if (o->_hasIndexed)
    for (const auto& c : o->_components)
      if ((c->_hooks & HookIndexed) && !c->_destroyed) SceneIndex::Add(c.get());
  const std::vector<Node*>& children = o->GetNode().Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    SceneObject::PrefetchChildrenAhead(children, i);
    SetInScene(children[i]->Object(), count);
  }
}

SceneObject* Scene::Instantiate(const SceneObject& original, Node* parent) {
  std::shared_ptr<CopyPlan> plan = Templates::PlanFor(original);
  SceneObject* copy = ObjectCopier::Make(*plan);
  AddToScene(copy, parent, true);
  return copy;
}

SceneObject* Scene::Instantiate(const SceneObject& original, const glm::vec3& position, const glm::quat& rotation,
                                Node* parent) {
  std::shared_ptr<CopyPlan> plan = Templates::PlanFor(original);
  SceneObject* copy = ObjectCopier::Make(*plan);
  // The parent is set first because the local placement that yields a given world position depends
  // on it. Both steps precede AddToScene, so Awake and OnEnable already see the final place.
  if (parent) copy->GetNode().SetParent(parent, false);
  copy->GetNode().SetPositionAndRotation(position, rotation);
  AddToScene(copy, parent, true);
  return copy;
}

// Goes through an object's own components before its children. A hook may add components, which
// the growing index loop still reaches, or switch off or destroy the object, which ends the walk
// there.
void Scene::Activate(SceneObject* object) {
  if (!object || object->_destroyed || !object->_activeInHierarchy) return;
  for (std::size_t i = 0; i < object->_components.size(); ++i) {
    Component* c = object->_components[i].get();
    if (!c->_destroyed) OnComponentActivated(c);
    if (object->_destroyed || !object->_activeInHierarchy) return;
  }
  for (std::size_t i = 0; i < object->_node.Children().size(); ++i) {
    SceneObject::PrefetchChildrenAhead(object->_node.Children(), i);
    Activate(object->_node.Children()[i]->Object());
  }
}

// May be called repeatedly for one component: separate flags record the wake, enable and start
// stages. Each flag is set before its hook, so a hook that leads back here does not run itself
// again. A disabled component is still woken, but goes no further.
void Scene::OnComponentActivated(Component* c) {
  if (!c->_awoken) {
    c->_awoken = true;
    if (c->_hooks & HookUpdate) RegisterUpdate(c);
    if (c->MayRun(HookAwake)) {
      c->Awake();
      // Leaving here keeps _enableCalled false, so a later activation resumes at OnEnable without
      // repeating Awake.
      if (c->_destroyed || !c->_object->_activeInHierarchy) return;
    }
  }
  if (c->_enabled && !c->_enableCalled) {
    c->_enableCalled = true;
    if (c->MayRun(HookEnable)) {
      c->OnEnable();
      if (c->_destroyed) return;
    }
  }
  if (!c->_enabled || c->_started) return;
  // A class with neither a start step nor updates has nothing to wait for: a field's
  // colliders and renderers would fill the queue by the tens of thousands for nothing.
  if (c->_class >= 0 && !(c->_hooks & (HookStart | HookUpdate))) c->_started = true;
  else QueueStart(c);
}

// OnDisable is considered only after the enable stage was reached, which keeps the two paired. The
// flag is cleared first, so a nested call cannot run the hook twice.
void Scene::OnComponentDeactivated(Component* c, bool stopWork) {
  SetUpdateAwake(c, false);
  if (c->_enableCalled) {
    c->_enableCalled = false;
    if (c->MayRun(HookDisable)) c->OnDisable();
  }
  if (stopWork) c->StopOwnedWork();
}

void Scene::QueueStart(Component* c) {
  if (c->_startQueued) return;
  c->_startQueued = true;
  _startQueue.push_back(c);
}

// Each pass takes the whole queue, so a component queued by a running Start lands in the next pass
// of the same call. The method returns only once a pass has queued nothing more.
void Scene::RunStartSteps() {
  while (!_startQueue.empty()) {
    std::vector<Component*> batch;
    batch.swap(_startQueue);
    const std::size_t n = batch.size();
    for (std::size_t i = 0; i < n; ++i) {
      // A level's start steps are mostly a field's blocks, each on lines of its own: the
      // component is asked for eight ahead and its object (flags, component list, node) four
      // ahead, once the component has come.
      if (i + 8 < n) {
        Prefetch(batch[i + 8]);
        Prefetch(reinterpret_cast<const char*>(batch[i + 8]) + 64);
      }
      if (i + 4 < n) {
        const char* o = reinterpret_cast<const char*>(batch[i + 4]->_object);
        for (std::size_t at = 0; at < 256; at += 64) Prefetch(o + at);
      }
      Component* c = batch[i];
      c->_startQueued = false;
      // A component inactive at its turn is dropped, not kept waiting; OnComponentActivated queues
      // it again when it is next activated.
      if (c->_started || !c->IsActiveAndEnabled()) continue;
      c->_started = true;
      c->Start();
    }
  }
}

void Scene::RegisterUpdate(Component* c) {
  if (c->_updateIndex >= 0) return;
  c->_updateIndex = static_cast<int>(_updates.size());
  _updates.push_back(c);
  _updateAwake.push_back(1);
}

// The slot is blanked, not erased, so other components' _updateIndex values and a RunUpdates loop
// in progress stay valid.
void Scene::UnregisterUpdate(Component* c) {
  if (c->_updateIndex < 0) return;
  _updates[static_cast<std::size_t>(c->_updateIndex)] = nullptr;
  _updateAwake[static_cast<std::size_t>(c->_updateIndex)] = 0;
  c->_updateIndex = -1;
  ++_deadUpdates;
}

void Scene::RunUpdates() {
  // New components appended during the loop have not started and are skipped by the check.
  for (std::size_t i = 0; i < _updates.size(); ++i) {
    // Most listed components sit idle (effects not playing): step over eight at a time.
    while (i + 8 <= _updateAwake.size() && IdleEight(&_updateAwake[i])) i += 8;
    // The skip can land on the end: with 16 idle entries i goes 0, 8, 16.
    if (i >= _updates.size()) break;
    if (!_updateAwake[i]) continue;
    Component* c = _updates[i];
    if (c && c->_started && c->_enabled && !c->_destroyed && c->_object->_activeInHierarchy) c->Update();
  }
  // Compacts only after the loop, because entries move. Both limits must be passed: 100 dead slots
  // among 300 qualify (400 > 300), among 500 they do not. Order is kept and each survivor's
  // _updateIndex is rewritten.
  if (_deadUpdates > 64 && _deadUpdates * 4 > _updates.size()) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _updates.size(); ++i) {
      if (!_updates[i]) continue;
      _updates[kept] = _updates[i];
      _updateAwake[kept] = _updateAwake[i];
      _updates[kept]->_updateIndex = static_cast<int>(kept);
      ++kept;
    }
    _updates.resize(kept);
    _updateAwake.resize(kept);
    _deadUpdates = 0;
  }
}

void Scene::DestroyComponent(Component* c) { DestroyComponent(c, false); }

void Scene::DestroyComponent(Component* c, bool objectGoes) {
  if (c->_destroyed) return;
  bool live = c->_object->_inScene && Application::IsPlaying();
  if (live) {
    // Saved and restored because a hook may destroy further components, which set this marker for
    // themselves.
    const Component* was = _goingWithClear;
    _goingWithClear = _clearing && objectGoes ? c : nullptr;
    OnComponentDeactivated(c, true);
    if (c->_awoken && c->MayRun(HookDestroy)) c->OnDestroy();
    _goingWithClear = was;
  }
  c->_destroyed = true;
  if ((c->_hooks & HookPhysics) && c->_object->_physicsHandlers > 0) --c->_object->_physicsHandlers;
  if ((c->_hooks & HookTrigger) && c->_object->_triggerHandlers > 0) --c->_object->_triggerHandlers;
  if ((c->_hooks & HookCollision) && c->_object->_collisionHandlers > 0) --c->_object->_collisionHandlers;
  if (c->_token) c->_token->Alive = false;
  UnregisterUpdate(c);
  if (c->_indexSlot >= 0) SceneIndex::Remove(c);
  // An object that goes with its components needs no compacting: it is released whole.
  if (!objectGoes && !c->_object->_destroyed) _compactObjects.push_back(c->_object);
}

// Children go before the object's own components, and the object is marked destroyed only after
// its components' hooks. Nodes stay linked, since the later release walks the same tree.
void Scene::DestroyTree(SceneObject* object) {
  for (std::size_t i = 0; i < object->_node.Children().size(); ++i) {
    SceneObject::PrefetchChildrenAhead(object->_node.Children(), i);
    SceneObject* child = object->_node.Children()[i]->Object();
    if (!child->_destroyed) DestroyTree(child);
  }
  for (std::size_t i = 0; i < object->_components.size(); ++i) DestroyComponent(object->_components[i].get(), true);
  object->_destroyed = true;
  object->_activeInHierarchy = false;
  object->_node.SetWatched(false);
  // A whole scene going drops its nodes from the moved queue in one pass (see Clear).
  if (!_clearing) object->_node.ForgetMoved();
  if (_objectCount > 0) --_objectCount;
}

void Scene::Destroy(SceneObject* object) {
  if (!object || object->_destroyed) return;
  if (!object->_inScene) {
    DeleteDetached(object);
    return;
  }
  DestroyTree(object);
  // Leaves the tree at once; the subtree stays linked below it until released.
  Node& node = object->_node;
  if (node.Parent()) {
    node.Parent()->DetachChild(&node);
    node._parent = nullptr;
  } else {
    RemoveRoot(object);
  }
  // Only the top object is queued; DeleteDetached reaches the rest through the links.
  _destroyed.push_back(object);
}

void Scene::MarkPersistent(SceneObject* object) {
  if (!object) return;
  SceneObject* root = object;
  while (root->Parent()) root = root->Parent();
  // The mark goes on the topmost ancestor because Clear looks at roots alone.
  root->_persistent = true;
}

SceneObject* Scene::Find(const std::string& name) {
  struct Walker {
    static SceneObject* Go(SceneObject* o, const std::string& n) {
      // An inactive object rules out its whole subtree.
      if (!o->ActiveInHierarchy()) return nullptr;
      if (o->Name() == n) return o;
      for (Node* c : o->GetNode().Children())
        if (SceneObject* f = Go(c->Object(), n)) return f;
      return nullptr;
    }
  };
  for (SceneObject* r : _roots)
    if (SceneObject* f = Walker::Go(r, name)) return f;
  return nullptr;
}

void Scene::RemoveRoot(SceneObject* object) {
  auto it = std::find(_roots.begin(), _roots.end(), object);
  if (it != _roots.end()) _roots.erase(it);
}

void Scene::InsertRoot(SceneObject* object) {
  if (std::find(_roots.begin(), _roots.end(), object) == _roots.end()) _roots.push_back(object);
}

// Components are compacted before objects are deleted, because _compactObjects may name an object
// that is also in _destroyed. An object listed twice is harmless: the second visit finds nothing
// left to move.
void Scene::FlushDestroyed() {
  if (!_compactObjects.empty()) {
    bool anyQueued = false;
    for (SceneObject* o : _compactObjects) {
      if (o->_destroyed) continue;
      auto& list = o->_components;
      for (auto& c : list)
        if (c && c->_destroyed) {
          anyQueued |= c->_startQueued;
          _destroyedComponents.push_back(std::move(c));
        }
      std::erase(list, nullptr);
      o->RefreshClassList();
    }
    _compactObjects.clear();
    if (anyQueued) std::erase_if(_startQueue, [](Component* c) { return c->_destroyed; });
  }
  if (!_destroyed.empty()) {
    // The queue holds plain pointers and the test reads the component, so this must come before
    // the deletion below.
    std::erase_if(_startQueue, [](Component* c) { return c->_destroyed; });
    std::vector<SceneObject*> batch;
    batch.swap(_destroyed);
    for (SceneObject* o : batch) DeleteDetached(o);
  }
  _destroyedComponents.clear();
}

void Scene::Clear(bool keepPersistent) {
  _clearing = true;
  // A copy, since Destroy removes entries from _roots. A root already destroyed by another's hook
  // is still in memory here, and Destroy returns early for it.
  std::vector<SceneObject*> roots = _roots;
  for (SceneObject* r : roots)
    if (!(keepPersistent && r->_persistent)) Destroy(r);
  // DestroyTree left this to one pass during a clear; it must happen while the nodes still exist,
  // before the flush frees them.
  Node::ForgetDestroyedMoved();
  FlushDestroyed();
  _clearing = false;
}

}  // namespace qr
