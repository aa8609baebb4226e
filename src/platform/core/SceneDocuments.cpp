#include "platform/core/SceneDocuments.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/core/ComponentRegistry.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/ScenePlan.hpp"
#include "platform/core/Templates.hpp"

namespace qr {

namespace {

using Doc = CompactJson::Value;

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool Threads = false;
#else
constexpr bool Threads = true;
#endif

// Which text a document was parsed from: its length and a 64-bit hash, so that a kept parse
// does not also keep its megabyte of text.
struct Fingerprint {
  std::size_t Size = 0;
  std::size_t Hash = 0;
  bool operator==(const Fingerprint&) const = default;
};
Fingerprint Of(std::string_view text) { return {text.size(), std::hash<std::string_view>()(text)}; }

// What the check of a scene needs from its document, found by walking it where it was parsed
// (the worker, for a file read ahead): the first use of each template and component class name,
// in the order the check meets them. None when the walk found a fault of shape: the load's check
// then walks the document itself and names the fault.
struct Uses {
  struct Use {
    bool Template;  // else a component class
    std::string Name;
    std::string Place;
  };
  std::vector<Use> List;
};

struct Kept {
  std::string Path;
  Fingerprint Text;
  std::shared_ptr<const CompactJson> Doc;
  std::shared_ptr<const Uses> Names;
  // What the build is to make, made with the parse by the worker until the build takes it.
  std::shared_ptr<const ScenePlan> Plan;
};

std::shared_ptr<const Uses> NamesUsed(const Doc& doc);

// A parsed level takes megabytes: only the file loaded last is kept, enough for a level played
// again (a restart, a lost level), besides the one read ahead. Play never goes back to an older
// level, and keeping the one before would hold it in memory while the next level is built.
std::optional<Kept>& Last() {
  static std::optional<Kept> last;
  return last;
}

// One file read and parsed on a worker thread. The result is written by the worker and read
// only after it has been joined. Its large blocks are pages of their own (PageBlock), so that
// nothing of it stays in the worker's heap once it is freed.
class ReadAheadJob {
 public:
  ~ReadAheadJob() { Stop(); }
  const std::string& Path() const { return _path; }
  void Start(const std::string& path) {
    Stop();
    _path = path;
    _stop = false;
    _worker = std::thread([this] {
      try {
        std::optional<PageBlock> read = FileSystem::ReadPages(_path);
        if (!read) return;
        const std::string_view text(static_cast<const char*>(read->Data()), read->Size());
        const Fingerprint print = Of(text);
        auto doc = std::make_shared<const CompactJson>(JsonText::ParseCompact(text, _path, &_stop));
        auto names = NamesUsed(doc->Root());
        auto plan = std::make_shared<const ScenePlan>(ScenePlan::Make(doc->Root(), _path));
        _result = Kept{_path, print, std::move(doc), std::move(names), std::move(plan)};
      } catch (...) {
        // Reported by the load itself, which parses the file again.
      }
    });
  }
  void Wait() {
    if (_worker.joinable()) _worker.join();
  }
  // Waits for the worker and takes what it made.
  std::optional<Kept> Take() {
    Wait();
    std::optional<Kept> r = std::move(_result);
    _result.reset();
    _path.clear();
    return r;
  }
  void Stop() {
    _stop = true;
    Take();
  }

 private:
  std::thread _worker;
  std::string _path;
  std::atomic<bool> _stop{false};
  std::optional<Kept> _result;
};

ReadAheadJob& Ahead() {
  static ReadAheadJob job;
  return job;
}

class Checker {
 public:
  explicit Checker(const std::string& file) : _file(file) {}

  void Entries(const Doc& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (std::size_t i = 0; i < list.size(); ++i) Entry(list[i], place, i);
  }

 private:
  [[noreturn]] void Fail(const std::string& place, const std::string& what) const {
    throw FileError(_file, place, what);
  }

  // Places are spelt out only for a message or a list of children: a level has thousands of
  // entries.
  void Entry(const Doc& e, const std::string& list, std::size_t i) {
    auto place = [&] { return list + "/" + std::to_string(i); };
    if (!e.is_object()) Fail(place(), "expected an object");
    if (auto b = e.find("batch"); b != e.end())
      Template(*b, [&] { return place() + "/batch"; });
    else if (auto t = e.find("template"); t != e.end())
      Template(*t, [&] { return place() + "/template"; });
    if (auto comps = e.find("components"); comps != e.end()) {
      if (!comps->is_array()) Fail(place() + "/components", "expected a list");
      for (std::size_t c = 0; c < comps->size(); ++c)
        Component((*comps)[c], [&] { return place() + "/components/" + std::to_string(c); });
    }
    if (auto ch = e.find("children"); ch != e.end()) Entries(*ch, place() + "/children");
  }

  template <class Place> void Component(const Doc& c, const Place& place) {
    if (!c.is_object()) Fail(place(), "expected an object");
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) Fail(place() + "/type", "missing component class");
    if (!ComponentRegistry::IsRegistered(type->get<std::string>()))
      Fail(place() + "/type", "unknown component class \"" + type->get<std::string>() + "\"");
  }

  template <class Place> void Template(const Doc& name, const Place& place) {
    if (!name.is_string()) Fail(place(), "expected a template name");
    // Names seen once need no second look: a field copies one template thousands of times.
    if (!_known.insert(name.str()).second) return;
    try {
      Templates::Get(name.get<std::string>());
    } catch (const TemplateCycle&) {
      throw;  // already names the templates and where the cycle closes
    } catch (const FileError& err) {
      Fail(place(), std::string("template \"") + name.get<std::string>() + "\" cannot be used: " + err.what());
    }
  }

  const std::string& _file;
  std::unordered_set<std::string_view> _known;  // names in the document being checked
};

// The Checker's walk without what only the main thread may ask (templates, classes): it
// notes the names and their places, and gives up at a fault of shape. Touches the document only.
class NameWalk {
 public:
  bool Entries(const Doc& list, const std::string& place) {
    if (!list.is_array()) return false;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!Entry(list[i], place, i)) return false;
    return true;
  }
  Uses Found;

 private:
  bool Entry(const Doc& e, const std::string& list, std::size_t i) {
    auto place = [&] { return list + "/" + std::to_string(i); };
    if (!e.is_object()) return false;
    if (auto b = e.find("batch"); b != e.end()) {
      if (!Note(true, *b, [&] { return place() + "/batch"; })) return false;
    } else if (auto t = e.find("template"); t != e.end()) {
      if (!Note(true, *t, [&] { return place() + "/template"; })) return false;
    }
    if (auto comps = e.find("components"); comps != e.end()) {
      if (!comps->is_array()) return false;
      for (std::size_t c = 0; c < comps->size(); ++c) {
        const Doc& ce = (*comps)[c];
        if (!ce.is_object()) return false;
        auto type = ce.find("type");
        if (type == ce.end() || !type->is_string()) return false;
        Note(false, *type, [&] { return place() + "/components/" + std::to_string(c) + "/type"; });
      }
    }
    if (auto ch = e.find("children"); ch != e.end()) return Entries(*ch, place() + "/children");
    return true;
  }
  template <class Place> bool Note(bool isTemplate, const Doc& name, const Place& place) {
    if (!name.is_string()) return false;
    auto& seen = isTemplate ? _templates : _classes;
    if (seen.insert(name.str()).second) Found.List.push_back({isTemplate, std::string(name.str()), place()});
    return true;
  }
  std::unordered_set<std::string_view> _templates, _classes;
};

std::shared_ptr<const Uses> NamesUsed(const Doc& doc) {
  if (!doc.is_object()) return nullptr;
  auto it = doc.find("objects");
  if (it == doc.end() || !it->is_array()) return nullptr;
  NameWalk walk;
  if (!walk.Entries(*it, "/objects")) return nullptr;
  return std::make_shared<const Uses>(std::move(walk.Found));
}

// The check of a document whose names were noted: the same faults, in the same order.
void CheckNames(const Uses& uses, const std::string& fileName) {
  for (const Uses::Use& u : uses.List) {
    if (!u.Template) {
      if (!ComponentRegistry::IsRegistered(u.Name))
        throw FileError(fileName, u.Place, "unknown component class \"" + u.Name + "\"");
      continue;
    }
    try {
      Templates::Get(u.Name);
    } catch (const TemplateCycle&) {
      throw;  // already names the templates and where the cycle closes
    } catch (const FileError& err) {
      throw FileError(fileName, u.Place, "template \"" + u.Name + "\" cannot be used: " + err.what());
    }
  }
}

}  // namespace

std::shared_ptr<const CompactJson> SceneDocuments::Get(const std::string& path) {
  // Pages of their own, like the worker's: a headless run keeps them for the next load.
  const std::optional<PageBlock> file = FileSystem::ReadPages(path);
  if (!file) throw FileError(path, "", "cannot read the file");
  const std::string_view text(static_cast<const char*>(file->Data()), file->Size());
  const Fingerprint print = Of(text);
  std::shared_ptr<const CompactJson> doc;
  std::shared_ptr<const Uses> names;
  std::shared_ptr<const ScenePlan> plan;
  ReadAheadJob& ahead = Ahead();
  // A read ahead of another file goes on: this may be a level played again, after which the
  // one read ahead still comes next.
  if (!ahead.Path().empty() && ahead.Path() == path) {
    std::optional<Kept> read = ahead.Take();
    if (read && read->Text == print) {
      doc = std::move(read->Doc);
      names = std::move(read->Names);
      plan = std::move(read->Plan);
    }
  }
  std::optional<Kept>& last = Last();
  if (!doc && last && last->Path == path && last->Text == print) {
    doc = last->Doc;
    names = last->Names;
  }
  // Room is made before the parse, so that the new document never stands beside the kept one.
  last.reset();
  if (!doc) doc = std::make_shared<const CompactJson>(JsonText::ParseCompact(text, path));
  last = Kept{path, print, doc, std::move(names), std::move(plan)};
  return doc;
}

void SceneDocuments::ReadAhead(const std::string& path) {
  if (!Threads) return;
  ReadAheadJob& ahead = Ahead();
  if (ahead.Path() == path) return;
  ahead.Start(path);
}

std::string SceneDocuments::ReadingAhead() { return Ahead().Path(); }

void SceneDocuments::FinishReadAhead() { Ahead().Wait(); }

void SceneDocuments::Check(const Doc& doc, const std::string& fileName) {
  // A document read ahead had its walk on the worker: only its names are left to look up.
  const std::optional<Kept>& last = Last();
  if (last && last->Names && &last->Doc->Root() == &doc) return CheckNames(*last->Names, fileName);
  if (!doc.is_object()) throw FileError(fileName, "/", "expected a JSON object");
  auto it = doc.find("objects");
  if (it == doc.end() || !it->is_array()) throw FileError(fileName, "/objects", "expected a list of objects");
  Checker(fileName).Entries(*it, "/objects");
}

std::shared_ptr<const ScenePlan> SceneDocuments::TakePlan(const Doc& doc, const std::string& fileName) {
  std::optional<Kept>& last = Last();
  if (last && last->Plan && &last->Doc->Root() == &doc) return std::move(last->Plan);
  return std::make_shared<const ScenePlan>(ScenePlan::Make(doc, fileName));
}

void SceneDocuments::Clear() {
  Ahead().Stop();
  Last().reset();
}

std::size_t SceneDocuments::Count() { return Last() ? 1 : 0; }

}  // namespace qr
