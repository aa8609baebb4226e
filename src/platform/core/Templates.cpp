/*
 * Holds the template trees in two maps that must stay in step: name to root and copy plan, and
 * root back to name. A lookup by name returns the stored root or reads its file, and loading and
 * direct registration end in the same insertion. Copying goes the other way, from an object to its
 * name and so to the stored plan.
 */
#include "platform/core/Templates.hpp"

#include <algorithm>

#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"

namespace qr {

std::unordered_map<std::string, Templates::Entry>& Templates::Map() {
  static std::unordered_map<std::string, Entry> map;
  return map;
}
std::unordered_map<const SceneObject*, std::string>& Templates::ByRoot() {
  static std::unordered_map<const SceneObject*, std::string> map;
  return map;
}

std::vector<std::string>& Templates::Loading() {
  static std::vector<std::string> loading;
  return loading;
}

void Templates::SetFolder(std::string folder) { _folder = std::move(folder); }

SceneObject* Templates::Get(const std::string& name) {
  auto& map = Map();
  auto it = map.find(name);
  if (it != map.end()) return it->second.Root;
  if (name.empty() || name.find("..") != std::string::npos || name.find('/') == 0)
    throw FileError(name, "", "not a template name");
  std::string folder = _folder.empty() ? Application::ContentPath("templates") : _folder;
  std::string path = FileSystem::Combine(folder, name + ".json");
  auto& loading = Loading();
  // A name still on the stack is being read further out, so asking for it again closes a loop. The
  // message starts at that entry: with X, A, B on the stack, asking for A reports "A -> B -> A".
  if (auto at = std::find(loading.begin(), loading.end(), name); at != loading.end()) {
    std::string cycle;
    for (; at != loading.end(); ++at) cycle += *at + " -> ";
    throw TemplateCycle(path, "", cycle + name);
  }
  loading.push_back(name);
  // Pops the name on every way out, exceptions included; otherwise a failed load would look like a
  // cycle at the next try.
  struct Done {
    std::vector<std::string>& Stack;
    ~Done() { Stack.pop_back(); }
  } done{loading};
  std::vector<SceneObject*> roots = SceneFile::Read(path);
  if (roots.size() != 1) {
    for (SceneObject* r : roots) Scene::DeleteDetached(r);
    throw FileError(path, "/objects", "a template file holds exactly one root object");
  }
  roots[0]->SetTemplateName(name);
  Add(name, roots[0]);
  return roots[0];
}

void Templates::Add(const std::string& name, SceneObject* root) {
  auto& map = Map();
  auto it = map.find(name);
  if (it != map.end()) {
    ByRoot().erase(it->second.Root);
    Scene::DeleteDetached(it->second.Root);
  }
  root->SetTemplateName(name);
  // The plan starts empty, so a replacement does not inherit its predecessor's plan.
  map[name] = Entry{root, nullptr};
  ByRoot()[root] = name;
}

bool Templates::Has(const std::string& name) { return Map().count(name) != 0; }

std::shared_ptr<CopyPlan> Templates::PlanFor(const SceneObject& original) {
  auto it = ByRoot().find(&original);
  // Matches template roots only; a child inside a template is recorded afresh.
  if (it == ByRoot().end()) return ObjectCopier::Record(original);
  Entry& e = Map()[it->second];
  if (!e.Plan) e.Plan = ObjectCopier::Record(*e.Root);
  return e.Plan;
}

void Templates::Clear() {
  for (auto& [name, e] : Map()) Scene::DeleteDetached(e.Root);
  Map().clear();
  ByRoot().clear();
}

}  // namespace qr
