/*
 * Turns a parsed scene document into a flat list of steps and checks its shape on the way. Make
 * hands the document to PlanMaker, which puts the number of top-level entries and then recurses
 * through them: an entry's kind comes first, then its own data, then its child count unless it is
 * a batch. Larger data goes to side lists, and the step carries its place there. Optional parts
 * that are absent still put a default step, so the order stays readable without the document. The
 * first FileError ends the walk and is kept with the number of steps written so far.
 */
#include "platform/core/ScenePlan.hpp"

#include <unordered_map>

#include "platform/core/Base64.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/SceneFile.hpp"

namespace qr {

namespace {

using Doc = CompactJson::Value;

// Walks the document as the build will, step for step (SceneFile.cpp's Loader reads them back
// in the same order), and stops at the first fault it finds.
class PlanMaker {
 public:
  PlanMaker(ScenePlan& plan, const std::string& file) : _plan(plan), _file(file) {}

  void Run(const Doc& doc) {
    _plan.Root = &doc;
    try {
      if (!doc.is_object()) Fail("/", "expected a JSON object");
      auto it = doc.find("objects");
      if (it == doc.end() || !it->is_array()) Fail("/objects", "expected a list of objects");
      Put(Number(static_cast<std::int64_t>(it->size())));
      _place = "/objects";
      Entries(*it);
    } catch (const FileError&) {
      // The number of steps written is also the place of the step that could not be: a document
      // without "objects" gives FaultAt 0. Other exceptions, such as a failed allocation, still
      // leave Make.
      _plan.FaultAt = _plan.Steps.size();
      _plan.Fault = std::current_exception();
    }
  }

 private:
  using Step = ScenePlan::Step;

  [[noreturn]] void Fail(const std::string& place, const std::string& what) { throw FileError(_file, place, what); }
  void Put(const Step& s) { _plan.Steps.push_back(s); }
  static Step Number(std::int64_t n) {
    Step s;
    s.Number = n;
    return s;
  }
  static Step Index(std::uint32_t i) {
    Step s;
    s.Index = i;
    return s;
  }
  static Step Kind(ScenePlan::Kind k) { return Index(static_cast<std::uint32_t>(k)); }
  // A place below the current one, for the walk of what lies there.
  class Below {
   public:
    // Appends its part and cuts the string back to the old length when its scope ends, also when a
    // fault unwinds it. Nested ones must therefore end in reverse order. From "/objects", entry 2
    // and then "/children" make "/objects/2/children".
    Below(std::string& place, std::string_view part) : _place(place), _size(place.size()) { _place.append(part); }
    Below(std::string& place, std::size_t i) : _place(place), _size(place.size()) {
      _place.push_back('/');
      _place.append(std::to_string(i));
    }
    ~Below() { _place.resize(_size); }
    Below(const Below&) = delete;
    Below& operator=(const Below&) = delete;

   private:
    std::string& _place;
    std::size_t _size;
  };

  // An "id" that is missing or not an integer gives -1 and no fault.
  static std::int64_t IdOf(const Doc& e) {
    auto it = e.find("id");
    return it != e.end() && it->is_number_integer() ? it->get<std::int64_t>() : -1;
  }
  // Gives a name its place in list, adding it at first sight: A, B, A give 0, 1, 0. The map's keys
  // view the text passed in, not the copies in list, since short strings move when the vector
  // grows.
  static std::uint32_t NameIndex(std::string_view name, std::vector<std::string>& list,
                                 std::unordered_map<std::string_view, std::uint32_t>& seen) {
    auto [it, added] = seen.emplace(name, static_cast<std::uint32_t>(list.size()));
    if (added) list.emplace_back(name);
    return it->second;
  }

  void Entries(const Doc& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      Below at(_place, i);
      Entry(list[i]);
    }
  }

  // "batch" is looked for first, so an entry that also has "template" is still a batch. It returns
  // before the children are reached, so no child count follows a batch's steps.
  void Entry(const Doc& e) {
    if (e.is_object() && e.contains("batch")) {
      Put(Kind(ScenePlan::Kind::Batch));
      return Batch(e);
    }
    if (!e.is_object()) Fail(_place, "expected an object");
    auto t = e.find("template");
    if (t != e.end()) {
      Put(Kind(ScenePlan::Kind::Instance));
      Instance(e, *t);
    } else {
      Put(Kind(ScenePlan::Kind::Full));
      Full(e);
    }
    auto ch = e.find("children");
    // Number -1 says there is no "children" key; an empty list puts 0 instead.
    if (ch == e.end()) return Put(Step());
    if (!ch->is_array()) Fail(_place + "/children", "expected a list");
    Put(Number(static_cast<std::int64_t>(ch->size())));
    Below at(_place, "/children");
    Entries(*ch);
  }

  void Props(const Doc& e) {
    _plan.PropsList.push_back(ScenePlan::ReadProps(e, _file, _place));
    Put(Index(static_cast<std::uint32_t>(_plan.PropsList.size() - 1)));
  }

  // Puts the id, the properties and the component count, then four steps for each component:
  // class, enabled, id, fields. Two components make 3 + 8 = 11 steps. A reader relies on these
  // fixed counts, so a step added here must be read there too.
  void Full(const Doc& e) {
    Put(Number(IdOf(e)));
    Props(e);
    auto comps = e.find("components");
    if (comps == e.end()) return Put(Step());
    if (!comps->is_array()) Fail(_place + "/components", "expected a list");
    Put(Number(static_cast<std::int64_t>(comps->size())));
    for (std::size_t i = 0; i < comps->size(); ++i) {
      const Doc& ce = (*comps)[i];
      Below at(_place, "/components");
      Below atComponent(_place, i);
      if (!ce.is_object()) Fail(_place, "expected an object");
      auto type = ce.find("type");
      if (type == ce.end() || !type->is_string()) Fail(_place + "/type", "missing component class");
      Put(Index(NameIndex(type->str(), _plan.Classes, _classes)));
      auto en = ce.find("enabled");
      // Three answers share one number: -1 for not given, 0 for false, 1 for true.
      if (en == ce.end()) Put(Step());
      else if (!en->is_boolean()) Fail(_place + "/enabled", "expected true or false");
      else Put(Number(en->get<bool>() ? 1 : 0));
      Put(Number(IdOf(ce)));
      auto fields = ce.find("fields");
      if (fields == ce.end()) Put(Step());
      else if (!fields->is_object()) Fail(_place + "/fields", "expected an object of fields");
      else {
        Step f;
        // Number stays -1 with or without fields here; a Value that is not null tells that they
        // are given.
        f.Value = &*fields;
        Put(f);
      }
    }
  }

  void TemplateName(const Doc& name, const char* key) {
    if (!name.is_string()) Fail(_place + "/" + key, "expected a template name");
    Put(Index(NameIndex(name.str(), _plan.Templates, _templates)));
  }

  void Set(const Doc& e) {
    auto set = e.find("set");
    if (set == e.end()) return Put(Step());
    if (!set->is_object()) Fail(_place + "/set", "expected an object");
    Put(Number(static_cast<std::int64_t>(set->size())));
    for (auto it = set->begin(); it != set->end(); ++it) {
      const std::string_view key = it.key();
      // At most nine digits keep the number below 1,000,000,000, so stoul cannot overflow even
      // where unsigned long has 32 bits. The digit test also keeps out signs and spaces, which
      // stoul would take. Leading zeros pass: "007" gives 7, while Keys holds "007".
      if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string_view::npos)
        Fail(_place + "/set/" + std::string(key), "expected an element number of the template");
      Step k = Number(static_cast<std::int64_t>(std::stoul(std::string(key))));
      k.Value = &it.value();
      // Taken before the push, so it is the place the key is about to get. This one step carries
      // the element number, the value and the key's place.
      k.Index = static_cast<std::uint32_t>(_plan.Keys.size());
      _plan.Keys.push_back(key);
      Put(k);
    }
  }

  void Instance(const Doc& e, const Doc& name) {
    TemplateName(name, "template");
    Put(Number(IdOf(e)));
    Props(e);
    Set(e);
  }

  void Batch(const Doc& e) {
    TemplateName(e["batch"], "batch");
    auto count = e.find("count");
    if (count == e.end() || !count->is_number_unsigned()) Fail(_place + "/count", "expected the number of copies");
    // Compared as 64 bits before it is narrowed, and before Column multiplies it by a width.
    if (count->get<std::uint64_t>() > SceneFile::MaxObjects)
      Fail(_place + "/count", "count " + count->dump() + " is more than a level can hold (at most " +
                                  std::to_string(SceneFile::MaxObjects) + " objects in a file)");
    const auto n = static_cast<std::size_t>(count->get<std::uint64_t>());
    Put(Number(static_cast<std::int64_t>(n)));
    ScenePlan::Columns columns;
    // The columns are read in this order, so their floats lie in it too. With count 2, "pos" and
    // "scale" but no "rot", Pos starts at s, Scale at s + 6, and Rot is None.
    columns.Pos = Column(e, "pos", 3, n);
    columns.Rot = Column(e, "rot", 4, n);
    columns.Scale = Column(e, "scale", 3, n);
    _plan.ColumnsList.push_back(columns);
    // One step holds both the batch's id and the place of its columns.
    Step placed = Number(IdOf(e));
    placed.Index = static_cast<std::uint32_t>(_plan.ColumnsList.size() - 1);
    Put(placed);
    Set(e);
  }

  // Placement columns: a flat list of numbers, or {"f32": base64 of little-endian floats}.
  // Where the column starts in the plan's floats.
  std::size_t Column(const Doc& e, const char* key, std::size_t width, std::size_t n) {
    auto it = e.find(key);
    if (it == e.end()) return ScenePlan::Columns::None;
    const std::string place = _place + "/" + key;
    std::vector<float>& out = _plan.Floats;
    const std::size_t start = out.size();
    // An object whose "f32" is missing or not text is neither form and ends in the last branch's
    // fault.
    if (it->is_object() && it->contains("f32") && (*it)["f32"].is_string()) {
      auto decoded = Base64::DecodeFloats((*it)["f32"].str());
      if (!decoded) Fail(place + "/f32", "not base64 of 32-bit floats");
      out.insert(out.end(), decoded->begin(), decoded->end());
    } else if (it->is_array()) {
      out.reserve(start + it->size());
      for (const auto& v : *it) {
        if (!v.is_number()) Fail(place, "expected numbers only");
        out.push_back(v.get<float>());
      }
    } else {
      Fail(place, "expected a list of numbers");
    }
    // Floats is shared by all batches, so only what was added since start is counted: "rot" for 5
    // copies needs 20 numbers. With count 0 an empty list passes, and start may then be the end of
    // Floats.
    if (out.size() - start != n * width) Fail(place, "expected " + std::to_string(n * width) + " numbers");
    return start;
  }

  ScenePlan& _plan;
  const std::string& _file;
  std::string _place;
  // Classes and templates are numbered apart, so one name may have a different place in each list.
  std::unordered_map<std::string_view, std::uint32_t> _classes, _templates;
};

}  // namespace

// Steps hold places in lists or pointers into the document, none into the plan itself, so a plan
// can be moved without breaking them.
ScenePlan ScenePlan::Make(const Doc& doc, const std::string& fileName) {
  ScenePlan plan;
  PlanMaker(plan, fileName).Run(doc);
  return plan;
}

ScenePlan::Props ScenePlan::ReadProps(const Doc& e, const std::string& fileName, const std::string& place) {
  JsonReader r(e, nullptr, fileName, place);
  Props p;
  // Read in the order of the messages' precedence: the first bad one is named.
  auto read = [&](const char* key, std::uint8_t bit, auto& value) {
    if (e.find(key) == e.end()) return;
    r.Value(key, value);
    p.Has |= bit;
  };
  // Texts are checked as the reader checks them, and kept as the document's.
  auto text = [&](const char* key, std::uint8_t bit, std::string_view& value) {
    auto it = e.find(key);
    if (it == e.end()) return;
    // This copy ends with the lambda, so the view kept below must be of the document's text.
    std::string checked;
    r.Value(key, checked);
    value = it->str();
    p.Has |= bit;
  };
  text("name", Props::Name, p.NameValue);
  text("tag", Props::Tag, p.TagValue);
  read("layer", Props::Layer, p.LayerValue);
  read("active", Props::Active, p.ActiveValue);
  read("pos", Props::Pos, p.PosValue);
  read("rot", Props::Rot, p.RotValue);
  read("scale", Props::Scale, p.ScaleValue);
  return p;
}

}  // namespace qr
