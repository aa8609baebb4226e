#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/FileError.hpp"
#include "platform/core/ObjectCopier.hpp"

namespace qr {

class SceneObject;

// Templates that copy each other, so none of them can be made: names every one of them.
class TemplateCycle : public FileError {
 public:
  TemplateCycle(std::string file, std::string place, std::string cycle)
      : FileError(std::move(file), std::move(place), "template cycle " + cycle + ": a template cannot hold a copy of itself"),
        Cycle(std::move(cycle)) {}
  std::string Cycle;  // "A -> B -> A"
};

// Template objects that the game and the editor copy, kept outside the scene, loaded by name
// from the content folder ("templates/NAME.json") on first use.
class Templates {
 public:
  // Folder the files come from; the content folder's "templates" unless set.
  static void SetFolder(std::string folder);
  // The template of that name. Throws FileError when its file is missing or broken,
  // TemplateCycle when it holds a copy of itself (also through other templates).
  static SceneObject* Get(const std::string& name);
  // Registers a detached object tree as a template (editor, tests); takes ownership.
  static void Add(const std::string& name, SceneObject* root);
  static bool Has(const std::string& name);
  // The recorded copy plan of an object: cached for templates, recorded afresh otherwise.
  static std::shared_ptr<CopyPlan> PlanFor(const SceneObject& original);
  // Drops every template (tests).
  static void Clear();

 private:
  struct Entry {
    SceneObject* Root = nullptr;
    std::shared_ptr<CopyPlan> Plan;
  };
  static std::unordered_map<std::string, Entry>& Map();
  static std::unordered_map<const SceneObject*, std::string>& ByRoot();
  static std::vector<std::string>& Loading();  // templates being read, outermost first
  static inline std::string _folder;
};

}  // namespace qr
