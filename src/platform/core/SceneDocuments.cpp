#include "platform/core/SceneDocuments.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Templates.hpp"

namespace qr {

using nlohmann::json;

namespace {

// A parsed level takes megabytes: only the file loaded last is kept, enough for a level played
// again (a restart, a lost level). Play never goes back to an older level, and keeping the one
// before would hold it in memory while the next level is built.
constexpr std::size_t KeptFiles = 1;

struct Kept {
  std::string Path;
  std::string Text;
  std::shared_ptr<const json> Doc;
};

// Most recently loaded last.
std::vector<Kept>& List() {
  static std::vector<Kept> list;
  return list;
}

class Checker {
 public:
  explicit Checker(const std::string& file) : _file(file) {}

  void Entries(const json& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (std::size_t i = 0; i < list.size(); ++i) Entry(list[i], place + "/" + std::to_string(i));
  }

 private:
  [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
    throw FileError(_file, place, what);
  }

  void Entry(const json& e, const std::string& place) {
    if (!e.is_object()) Fail(place, "expected an object");
    if (auto b = e.find("batch"); b != e.end())
      Template(*b, place + "/batch");
    else if (auto t = e.find("template"); t != e.end())
      Template(*t, place + "/template");
    if (auto comps = e.find("components"); comps != e.end()) {
      if (!comps->is_array()) Fail(place + "/components", "expected a list");
      for (std::size_t i = 0; i < comps->size(); ++i)
        Component((*comps)[i], place + "/components/" + std::to_string(i));
    }
    if (auto ch = e.find("children"); ch != e.end()) Entries(*ch, place + "/children");
  }

  void Component(const json& c, const std::string& place) {
    if (!c.is_object()) Fail(place, "expected an object");
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) Fail(place + "/type", "missing component class");
    if (!ComponentRegistry::IsRegistered(type->get<std::string>()))
      Fail(place + "/type", "unknown component class \"" + type->get<std::string>() + "\"");
  }

  void Template(const json& name, const std::string& place) {
    if (!name.is_string()) Fail(place, "expected a template name");
    // Names seen once need no second look: a field copies one template thousands of times.
    if (!_known.emplace(name.get<std::string>(), true).second) return;
    try {
      Templates::Get(name.get<std::string>());
    } catch (const TemplateCycle&) {
      throw;  // already names the templates and where the cycle closes
    } catch (const FileError& err) {
      Fail(place, std::string("template \"") + name.get<std::string>() + "\" cannot be used: " + err.what());
    }
  }

  const std::string& _file;
  std::unordered_map<std::string, bool> _known;
};

}  // namespace

std::shared_ptr<const json> SceneDocuments::Get(const std::string& path) {
  std::optional<std::string> text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the file");
  std::vector<Kept>& list = List();
  auto it = std::find_if(list.begin(), list.end(), [&path](const Kept& k) { return k.Path == path; });
  std::shared_ptr<const json> doc;
  if (it != list.end()) {
    if (it->Text == *text) doc = it->Doc;
    list.erase(it);
  }
  // Room is made before the parse, so that the new document never stands beside all the kept ones.
  if (list.size() >= KeptFiles) list.erase(list.begin(), list.end() - (KeptFiles - 1));
  if (!doc) doc = std::make_shared<const json>(JsonText::Parse(*text, path));
  list.push_back(Kept{path, std::move(*text), doc});
  return doc;
}

void SceneDocuments::Check(const json& doc, const std::string& fileName) {
  if (!doc.is_object()) throw FileError(fileName, "/", "expected a JSON object");
  auto it = doc.find("objects");
  if (it == doc.end() || !it->is_array()) throw FileError(fileName, "/objects", "expected a list of objects");
  Checker(fileName).Entries(*it, "/objects");
}

void SceneDocuments::Clear() { List().clear(); }

std::size_t SceneDocuments::Count() { return List().size(); }

}  // namespace qr
