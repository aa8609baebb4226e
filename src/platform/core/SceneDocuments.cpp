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

struct Kept {
  std::string Path;
  Fingerprint Text;
  std::shared_ptr<const CompactJson> Doc;
};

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
        _result = Kept{_path, print, std::move(doc)};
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

}  // namespace

std::shared_ptr<const CompactJson> SceneDocuments::Get(const std::string& path) {
  // Pages of their own, like the worker's: a headless run keeps them for the next load.
  const std::optional<PageBlock> read = FileSystem::ReadPages(path);
  if (!read) throw FileError(path, "", "cannot read the file");
  const std::string_view text(static_cast<const char*>(read->Data()), read->Size());
  const Fingerprint print = Of(text);
  std::shared_ptr<const CompactJson> doc;
  ReadAheadJob& ahead = Ahead();
  // A read ahead of another file goes on: this may be a level played again, after which the
  // one read ahead still comes next.
  if (!ahead.Path().empty() && ahead.Path() == path) {
    std::optional<Kept> read = ahead.Take();
    if (read && read->Text == print) doc = std::move(read->Doc);
  }
  std::optional<Kept>& last = Last();
  if (!doc && last && last->Path == path && last->Text == print) doc = last->Doc;
  // Room is made before the parse, so that the new document never stands beside the kept one.
  last.reset();
  if (!doc) doc = std::make_shared<const CompactJson>(JsonText::ParseCompact(text, path));
  last = Kept{path, print, doc};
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
  if (!doc.is_object()) throw FileError(fileName, "/", "expected a JSON object");
  auto it = doc.find("objects");
  if (it == doc.end() || !it->is_array()) throw FileError(fileName, "/objects", "expected a list of objects");
  Checker(fileName).Entries(*it, "/objects");
}

void SceneDocuments::Clear() {
  Ahead().Stop();
  Last().reset();
}

std::size_t SceneDocuments::Count() { return Last() ? 1 : 0; }

}  // namespace qr
