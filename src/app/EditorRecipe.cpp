/*
 * Reads a level recipe from JSON, checks its settings and copies them into a LevelConstructor.
 * Load parses the text, scans the same text again for repeated keys and passes the document to
 * FromJson. FromJson refuses unknown names first, then lets RecipeReader take the settings one by
 * one. The checks stop at the first fault with a FileError that names the setting's place in the
 * file. ApplyTo is a separate step that checks nothing, so it relies on the values having come
 * through FromJson.
 */
#include "app/EditorRecipe.hpp"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "construction/BrushMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonArchive.hpp"
#include "platform/core/JsonText.hpp"

namespace qr {

using nlohmann::json;

namespace {

// %g drops trailing zeros, so the bounds 3.0 and 0.1 appear in messages as "3" and "0.1".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Nothing the parser keeps says that a key came twice (the last one wins), so a pass of its
// own looks for one.
class DuplicateKeyFinder : public nlohmann::json_sax<json> {
 public:
  std::string Duplicate;  // JSON pointer of the first key seen twice, or empty

  bool start_object(std::size_t) override {
    _objects.emplace_back();
    return true;
  }
  bool end_object() override {
    // Popped before End, so that the closed object counts as one finished element of the array
    // around it. The other order would look at the object itself and leave that array's index
    // behind.
    _objects.pop_back();
    return End();
  }
  bool start_array(std::size_t) override {
    _objects.emplace_back();
    _objects.back().Array = true;
    return true;
  }
  bool end_array() override {
    _objects.pop_back();
    return End();
  }
  // Keys are collected per open object, so siblings may share names. In
  // {"a":[{"b":1},{"b":1,"b":2}]} the first inner object moves the array's index to 1, the second
  // "b" of the next one is refused by insert, and Duplicate becomes "/a/1/b". Returning false
  // stops the parse there.
  bool key(string_t& k) override {
    Level& level = _objects.back();
    if (!level.Keys.insert(k).second) {
      Duplicate = Pointer() + "/" + k;
      return false;
    }
    level.Current = k;
    return true;
  }
  bool null() override { return End(); }
  bool boolean(bool) override { return End(); }
  bool number_integer(number_integer_t) override { return End(); }
  bool number_unsigned(number_unsigned_t) override { return End(); }
  bool number_float(number_float_t, const string_t&) override { return End(); }
  bool string(string_t&) override { return End(); }
  bool binary(binary_t&) override { return End(); }
  // Ends the pass with Duplicate still empty: broken syntax is not this class's to report, and
  // Load has already run JsonText::Parse on the text.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Level {
    std::set<std::string> Keys;
    std::string Current;
    bool Array = false;
    std::size_t Index = 0;
  };
  // A value ended: an array moves to its next element.
  bool End() {
    // The outermost value ends with the stack already empty, hence the first test. Objects need no
    // step, as their place is given by Current.
    if (!_objects.empty() && _objects.back().Array) ++_objects.back().Index;
    return true;
  }
  std::string Pointer() const {
    std::string p;
    // Leaves out the innermost level, whose key the caller appends itself.
    for (std::size_t i = 0; i + 1 < _objects.size(); ++i)
      p += "/" + (_objects[i].Array ? std::to_string(_objects[i].Index) : _objects[i].Current);
    return p;
  }
  // One entry for each object or array now open, the outermost first.
  std::vector<Level> _objects;
};

// Reads one setting at a time and says exactly what is wrong with it.
class RecipeReader {
 public:
  RecipeReader(const json& doc, std::string file) : _doc(doc), _file(std::move(file)) {}

  int Int(const char* name, int lo, int hi) {
    const json& v = Need(name, WholeRange(lo, hi));
    // Refuses 3.0 as well as 3.5, since the parser stores both as floating point.
    if (!v.is_number_integer()) Fail(name, "must be " + WholeRange(lo, hi), v);
    // Read wide and narrowed only after the range test, so 3000000000 is refused instead of being
    // cut to some other int.
    const auto i = v.get<long long>();
    if (i < lo || i > hi) Fail(name, "must be " + WholeRange(lo, hi), v);
    return static_cast<int>(i);
  }
  // The bounds are doubles: a bound such as 0.1 compared in single precision would refuse the
  // very value it names.
  float Float(const char* name, double lo, double hi) {
    const json& v = Need(name, Range("a number", lo, hi));
    return Check(name, v, lo, hi, "");
  }
  glm::vec2 Vec2(const char* name, double lo, double hi) {
    const json& v = Need(name, "two numbers from " + Number(lo) + " to " + Number(hi));
    if (!v.is_array() || v.size() != 2) Fail(name, "must be a list of two numbers from " + Number(lo) + " to " + Number(hi), v);
    // Elements in braces are evaluated from left to right, so with two bad numbers the message
    // names "[0]".
    return {Check(name, v[0], lo, hi, "[0]"), Check(name, v[1], lo, hi, "[1]")};
  }
  glm::vec3 Vec3(const char* name, const glm::dvec3& lo, const glm::dvec3& hi) {
    const std::string what = "three numbers (x " + Number(lo.x) + " to " + Number(hi.x) + ", y " + Number(lo.y) +
                             " to " + Number(hi.y) + ", z " + Number(lo.z) + " to " + Number(hi.z) + ")";
    const json& v = Need(name, what);
    if (!v.is_array() || v.size() != 3) Fail(name, "must be a list of " + what, v);
    return {Check(name, v[0], lo.x, hi.x, "[0]"), Check(name, v[1], lo.y, hi.y, "[1]"), Check(name, v[2], lo.z, hi.z, "[2]")};
  }
  bool Has(const char* name) const { return _doc.contains(name); }
  [[noreturn]] void Fail(const std::string& name, const std::string& what, const json& got) const {
    // Being noreturn, this lets the callers use the value right after a failed test without a
    // return of their own. For an element the name carries its index, as in "WaveSize[1]".
    throw FileError(_file, "/" + name, "\"" + name + "\" " + what + ", got " + JsonText::Excerpt(got));
  }

 private:
  static std::string Range(const std::string& kind, double lo, double hi) {
    return kind + " from " + Number(lo) + " to " + Number(hi);
  }
  // Whole numbers in full: %g would print 2147483647 as 2.14748e+09.
  static std::string WholeRange(int lo, int hi) {
    return "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  }
  // The text in what serves only the message, telling the writer of the recipe what to put there.
  // The result refers into _doc and is not a copy.
  const json& Need(const char* name, const std::string& what) {
    auto it = _doc.find(name);
    if (it == _doc.end()) throw FileError(_file, std::string("/") + name, std::string("\"") + name + "\" is missing (" + what + ")");
    return *it;
  }
  float Check(const char* name, const json& v, double lo, double hi, const char* element) {
    const std::string label = std::string(name) + element;
    if (!v.is_number()) Fail(label, "must be " + Range("a number", lo, hi), v);
    const double d = v.get<double>();
    // Both bounds are allowed values. isfinite is needed besides them because a NaN compares false
    // with either bound and would pass.
    if (!std::isfinite(d) || d < lo || d > hi) Fail(label, "must be " + Range("a number", lo, hi), v);
    return static_cast<float>(d);
  }
  // Held by reference, so the document must outlive the reader.
  const json& _doc;
  std::string _file;
};

}  // namespace

EditorRecipe EditorRecipe::Load(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the recipe");
  json doc = JsonText::Parse(*text, path);
  // Needs the raw text, because doc has already lost the earlier of two equal keys. It comes after
  // Parse so that it works on text known to be JSON.
  RejectDuplicateKeys(*text, path);
  return FromJson(doc, path);
}

void EditorRecipe::RejectDuplicateKeys(const std::string& text, const std::string& fileName) {
  DuplicateKeyFinder finder;
  // The result is not needed: a repeated key is told by Duplicate.
  json::sax_parse(text, &finder);
  if (!finder.Duplicate.empty())
    throw FileError(fileName, finder.Duplicate,
                    JsonText::Excerpt(json(finder.Duplicate.substr(finder.Duplicate.rfind('/') + 1))) +
                        " is given twice; a recipe names every setting once");
}

EditorRecipe EditorRecipe::FromJson(const json& doc, const std::string& fileName) {
  if (!doc.is_object()) throw FileError(fileName, "/", "a recipe is a JSON object of settings");
  // A new setting needs its name here as well as a line that reads it below, or recipes that use
  // it are refused. "note" is allowed for the writer's own remarks; it is checked to be text and
  // not kept.
  static const std::set<std::string> Known = {
      "note", "seed", "PlatformsCount", "TractorsCount", "BridgesSpace", "StatueSpace", "WaveSize", "WaveHeight",
      "StoneDisplacement", "VoxelSize", "VoxelGroupCountPerOneAxis", "StoneSize", "BrushSizeBounds",
      "BrushCountBounds", "RivalCapacity", "BridgeChunks", "StatueChunks"};
  // A misspelt setting would otherwise be dropped without a word.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!Known.count(it.key()))
      throw FileError(fileName, "/" + it.key(), "unknown setting " + JsonText::Excerpt(json(it.key())));

  RecipeReader r(doc, fileName);
  // The settings from here to StoneSize are required: Int, Float, Vec2 and Vec3 throw when the
  // name is missing. Where several are bad, the order of these lines decides which is reported.
  EditorRecipe e;
  e.Seed = r.Int("seed", 0, 2147483647);
  e.PlatformsCount = r.Int("PlatformsCount", 2, 6);
  e.TractorsCount = r.Int("TractorsCount", 1, 4);
  e.BridgesSpace = r.Float("BridgesSpace", 3.0, 16.0);
  e.StatueSpace = r.Float("StatueSpace", 3.0, 16.0);
  e.WaveSize = r.Vec2("WaveSize", 0.0, 10.0);
  e.WaveHeight = r.Float("WaveHeight", 0.0, 3.0);
  e.StoneDisplacement = r.Float("StoneDisplacement", -2.0, 3.0);
  e.VoxelSize = r.Float("VoxelSize", 0.5, 4.0);
  e.VoxelGroupCountPerOneAxis = r.Int("VoxelGroupCountPerOneAxis", 1, 30);
  e.StoneSize = r.Vec3("StoneSize", {1.0, 0.1, 1.0}, {40.0, 10.0, 40.0});
  // These five may be left out. Their optional then stays empty, and the level keeps the value it
  // already has.
  if (r.Has("BrushSizeBounds")) e.BrushSizeBounds = r.Vec2("BrushSizeBounds", 0.1, 20.0);
  if (r.Has("BrushCountBounds")) e.BrushCountBounds = r.Vec2("BrushCountBounds", -10.0, 10.0);
  if (r.Has("RivalCapacity")) e.RivalCapacity = r.Int("RivalCapacity", 2, 5000);
  if (r.Has("BridgeChunks")) e.BridgeChunks = r.Int("BridgeChunks", 1, 5000);
  if (r.Has("StatueChunks")) e.StatueChunks = r.Int("StatueChunks", 1, 5000);
  // Vec2 checks each number against the range but not the two against each other. Here [3, 2] is
  // refused and [2, 2] is allowed.
  for (const auto* bounds : {&e.BrushSizeBounds, &e.BrushCountBounds})
    if (*bounds && (*bounds)->x > (*bounds)->y) {
      // Both fields have the same type, so the address tells which one is at hand. Indexing the
      // const document by name requires the key to exist, which holds because the optional is
      // filled only when Has found it.
      const char* name = bounds == &e.BrushSizeBounds ? "BrushSizeBounds" : "BrushCountBounds";
      r.Fail(name, "must be [min, max] with min not above max", doc[name]);
    }
  if (doc.contains("note") && !doc["note"].is_string()) r.Fail("note", "must be a text", doc["note"]);
  return e;
}

// EditorBuilder::Construct calls this before Generate. RivalCapacity, BridgeChunks and
// StatueChunks are not copied here; Construct applies them to the level's objects once these have
// been generated.
void EditorRecipe::ApplyTo(LevelConstructor& c, BrushMaster* brushes) const {
  c.PlatformsCount = PlatformsCount;
  c.TractorsCount = TractorsCount;
  c.BridgesSpace = BridgesSpace;
  c.StatueSpace = StatueSpace;
  c.WaveSize = WaveSize;
  c.WaveHeight = WaveHeight;
  c.StoneDisplacement = StoneDisplacement;
  c.VoxelSize = VoxelSize;
  c.VoxelGroupCountPerOneAxis = VoxelGroupCountPerOneAxis;
  c.StoneSize = StoneSize;
  // Only brush settings follow, so a level without a BrushMaster still gets all the others.
  if (!brushes) return;
  // An absent setting leaves the base level's bounds in place.
  if (BrushSizeBounds) brushes->SetBrushSizeBounds(*BrushSizeBounds);
  if (BrushCountBounds) brushes->SetBrushTypedCountBounds(*BrushCountBounds);
}

}  // namespace qr
