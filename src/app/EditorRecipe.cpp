#include "app/EditorRecipe.hpp"

#include <cmath>
#include <cstdio>
#include <set>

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

std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Reads one setting at a time and says exactly what is wrong with it.
class RecipeReader {
 public:
  RecipeReader(const json& doc, std::string file) : _doc(doc), _file(std::move(file)) {}

  int Int(const char* name, int lo, int hi) {
    const json& v = Need(name, Range("a whole number", lo, hi));
    if (!v.is_number_integer()) Fail(name, "must be " + Range("a whole number", lo, hi), v);
    const auto i = v.get<long long>();
    if (i < lo || i > hi) Fail(name, "must be " + Range("a whole number", lo, hi), v);
    return static_cast<int>(i);
  }
  float Float(const char* name, float lo, float hi) {
    const json& v = Need(name, Range("a number", lo, hi));
    return Check(name, v, lo, hi, "");
  }
  glm::vec2 Vec2(const char* name, float lo, float hi) {
    const json& v = Need(name, "two numbers from " + Number(lo) + " to " + Number(hi));
    if (!v.is_array() || v.size() != 2) Fail(name, "must be a list of two numbers from " + Number(lo) + " to " + Number(hi), v);
    return {Check(name, v[0], lo, hi, "[0]"), Check(name, v[1], lo, hi, "[1]")};
  }
  glm::vec3 Vec3(const char* name, const glm::vec3& lo, const glm::vec3& hi) {
    const std::string what = "three numbers (x " + Number(lo.x) + " to " + Number(hi.x) + ", y " + Number(lo.y) +
                             " to " + Number(hi.y) + ", z " + Number(lo.z) + " to " + Number(hi.z) + ")";
    const json& v = Need(name, what);
    if (!v.is_array() || v.size() != 3) Fail(name, "must be a list of " + what, v);
    return {Check(name, v[0], lo.x, hi.x, "[0]"), Check(name, v[1], lo.y, hi.y, "[1]"), Check(name, v[2], lo.z, hi.z, "[2]")};
  }
  bool Has(const char* name) const { return _doc.contains(name); }
  [[noreturn]] void Fail(const std::string& name, const std::string& what, const json& got) const {
    throw FileError(_file, "/" + name, "\"" + name + "\" " + what + ", got " + JsonText::Excerpt(got));
  }

 private:
  static std::string Range(const std::string& kind, double lo, double hi) {
    return kind + " from " + Number(lo) + " to " + Number(hi);
  }
  const json& Need(const char* name, const std::string& what) {
    auto it = _doc.find(name);
    if (it == _doc.end()) throw FileError(_file, std::string("/") + name, std::string("\"") + name + "\" is missing (" + what + ")");
    return *it;
  }
  float Check(const char* name, const json& v, float lo, float hi, const char* element) {
    const std::string label = std::string(name) + element;
    if (!v.is_number()) Fail(label, "must be " + Range("a number", lo, hi), v);
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) Fail(label, "must be " + Range("a number", lo, hi), v);
    return static_cast<float>(d);
  }
  const json& _doc;
  std::string _file;
};

}  // namespace

EditorRecipe EditorRecipe::Load(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the recipe");
  return FromJson(JsonText::Parse(*text, path), path);
}

EditorRecipe EditorRecipe::FromJson(const json& doc, const std::string& fileName) {
  if (!doc.is_object()) throw FileError(fileName, "/", "a recipe is a JSON object of settings");
  static const std::set<std::string> Known = {
      "note", "seed", "PlatformsCount", "TractorsCount", "BridgesSpace", "StatueSpace", "WaveSize", "WaveHeight",
      "StoneDisplacement", "VoxelSize", "VoxelGroupCountPerOneAxis", "StoneSize", "BrushSizeBounds",
      "BrushCountBounds"};
  // A misspelt setting would otherwise be dropped without a word.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!Known.count(it.key()))
      throw FileError(fileName, "/" + it.key(), "unknown setting " + JsonText::Excerpt(json(it.key())));

  RecipeReader r(doc, fileName);
  EditorRecipe e;
  e.Seed = r.Int("seed", 0, 2147483647);
  e.PlatformsCount = r.Int("PlatformsCount", 2, 6);
  e.TractorsCount = r.Int("TractorsCount", 1, 4);
  e.BridgesSpace = r.Float("BridgesSpace", 3.0f, 16.0f);
  e.StatueSpace = r.Float("StatueSpace", 3.0f, 16.0f);
  e.WaveSize = r.Vec2("WaveSize", 0.0f, 10.0f);
  e.WaveHeight = r.Float("WaveHeight", 0.0f, 3.0f);
  e.StoneDisplacement = r.Float("StoneDisplacement", -2.0f, 3.0f);
  e.VoxelSize = r.Float("VoxelSize", 0.5f, 4.0f);
  e.VoxelGroupCountPerOneAxis = r.Int("VoxelGroupCountPerOneAxis", 1, 30);
  e.StoneSize = r.Vec3("StoneSize", {1.0f, 0.1f, 1.0f}, {40.0f, 10.0f, 40.0f});
  if (r.Has("BrushSizeBounds")) e.BrushSizeBounds = r.Vec2("BrushSizeBounds", 0.1f, 20.0f);
  if (r.Has("BrushCountBounds")) e.BrushCountBounds = r.Vec2("BrushCountBounds", -10.0f, 10.0f);
  for (const auto* bounds : {&e.BrushSizeBounds, &e.BrushCountBounds})
    if (*bounds && (*bounds)->x > (*bounds)->y) {
      const char* name = bounds == &e.BrushSizeBounds ? "BrushSizeBounds" : "BrushCountBounds";
      r.Fail(name, "must be [min, max] with min not above max", doc[name]);
    }
  if (doc.contains("note") && !doc["note"].is_string()) r.Fail("note", "must be a text", doc["note"]);
  return e;
}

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
  if (!brushes) return;
  if (BrushSizeBounds) brushes->SetBrushSizeBounds(*BrushSizeBounds);
  if (BrushCountBounds) brushes->SetBrushTypedCountBounds(*BrushCountBounds);
}

}  // namespace qr
