/*
 * Builds, evaluates and stores curves made of time-sorted keys. The constructor and AddKey keep
 * the sort order that Evaluate's binary search relies on. Changes go through OwnKeys, which first
 * separates this curve from others sharing its key block, while reads use the shared block
 * directly. Loading parses JSON through from_json, which checks the form of each key before
 * building a curve; saving writes numbers in their shortest exact form.
 */
#include "platform/core/Curve.hpp"

#include "platform/core/FileSystem.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace qr {

namespace {

// The double of the shortest decimal that reads back as f, so files show 0.1 rather than
// 0.10000000149011612 and still load to the very same float.
double ShortestDecimal(float f) {
  char text[32];
  // Nine significant digits are enough to tell any two floats apart, so a finite value returns
  // from inside the loop. For 0.1f the first try, "0.1", already reads back equal, and the double
  // 0.1 is returned.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(text, nullptr) == f) {
      return std::strtod(text, nullptr);
    }
  }
  // Reached only for NaN, which compares unequal even to itself.
  return f;
}

nlohmann::json KeyToJson(const Keyframe& k) {
  return nlohmann::json::array(
      {ShortestDecimal(k.Time), ShortestDecimal(k.Value), ShortestDecimal(k.InTangent), ShortestDecimal(k.OutTangent)});
}

// The index is the number's place within its key, 0 to 3, and picks the name used in error
// messages.
float ReadNumber(const nlohmann::json& element, std::size_t key, std::size_t index) {
  static const char* const names[] = {"time", "value", "inTangent", "outTangent"};
  const std::string where = "curve key " + std::to_string(key) + " (" + names[index] + ")";
  if (!element.is_number()) {
    throw std::runtime_error(where + ": expected a number, got " + element.type_name());
  }
  const auto value = static_cast<float>(element.get<double>());
  // A number such as 1e39 is a valid double but too large for a float, so finiteness is tested
  // after narrowing.
  if (!std::isfinite(value)) {
    throw std::runtime_error(where + ": number out of range");
  }
  return value;
}

std::runtime_error FileError(const std::string& path, const char* what) {
  return std::runtime_error("curve file '" + path + "': " + what);
}

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) {
  const auto byTime = [](const Keyframe& a, const Keyframe& b) { return a.Time < b.Time; };
  // Keys usually come in order; sorting would still take a buffer.
  if (!std::is_sorted(keys.begin(), keys.end(), byTime)) std::stable_sort(keys.begin(), keys.end(), byTime);
  // With no keys the pointer stays null, the same state as a default curve, and nothing is
  // allocated.
  if (!keys.empty()) _keys = new SharedKeys{std::move(keys)};
}

std::vector<Keyframe>& Curve::OwnKeys() {
  if (!_keys) {
    _keys = new SharedKeys{};
  } else if (_keys->Uses > 1) {
    // Other curves still hold the old block, so its count stays at least 1 and it is not freed
    // here.
    --_keys->Uses;
    _keys = new SharedKeys{_keys->Keys};
  }
  return _keys->Keys;
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero. Otherwise both tangents equal the slope of the line, which
  // makes the cubic straight: from (0, 0) to (2, 10) the slope is 5.
  const float slope = t1 == t0 ? 0.0f : (v1 - v0) / (t1 - t0);
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float v) { return Curve({{0.0f, v, 0.0f, 0.0f}, {1.0f, v, 0.0f, 0.0f}}); }

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  return Curve({{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}});
}

float Curve::Evaluate(float t) const {
  if (!_keys || _keys->Keys.empty()) {
    return 0.0f;
  }
  const std::vector<Keyframe>& keys = _keys->Keys;
  // Also catches NaN.
  if (!(t >= keys.front().Time)) {
    return keys.front().Value;
  }
  // Finds the first key strictly after t, so a key exactly at t begins the segment. With keys at
  // 0, 1, 1 and 2, t = 1 starts from the second key at 1.
  const auto next =
      std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Keyframe& k) { return time < k.Time; });
  // No key lies after t, so t is at or past the last one.
  if (next == keys.end()) {
    return keys.back().Value;
  }
  // upper_bound guarantees next->Time > prev.Time, so dt > 0.
  const Keyframe& k0 = *(next - 1);
  const Keyframe& k1 = *next;
  const float dt = k1.Time - k0.Time;
  const float s = (t - k0.Time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // The weights of the two values, h00 and h01, always add up to 1. With flat keys (0, 0) and (2,
  // 10), t = 0.5 gives s = 0.25 and h01 = 0.15625, so the result is 1.5625.
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = 3.0f * s2 - 2.0f * s3;
  const float h11 = s3 - s2;
  // Tangents are per unit time; the Hermite basis works per unit s, hence the dt.
  return h00 * k0.Value + h10 * dt * k0.OutTangent + h01 * k1.Value + h11 * dt * k1.InTangent;
}

std::size_t Curve::AddKey(const Keyframe& key) {
  std::vector<Keyframe>& keys = OwnKeys();
  const auto at = std::upper_bound(keys.begin(), keys.end(), key.Time,
                                   [](float time, const Keyframe& k) { return time < k.Time; });
  // Index taken before inserting: insert may move the storage.
  const auto index = static_cast<std::size_t>(at - keys.begin());
  keys.insert(at, key);
  return index;
}

std::size_t Curve::AddKey(float time, float value, float inTangent, float outTangent) {
  return AddKey(Keyframe{time, value, inTangent, outTangent});
}

const std::vector<Keyframe>& Curve::Keys() const {
  // Stands in for the missing block, so callers get a valid reference to an empty list from a
  // curve without keys.
  static const std::vector<Keyframe> none;
  return _keys ? _keys->Keys : none;
}

Curve Curve::LoadFile(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "cannot be opened");
  // The JSON library's exceptions do not derive from std::runtime_error, which from_json throws
  // for a wrong form, so both are caught and rethrown with the path in front.
  try {
    return nlohmann::json::parse(*text).get<Curve>();
  } catch (const nlohmann::json::exception& e) {
    throw FileError(path, e.what());
  } catch (const std::runtime_error& e) {
    throw FileError(path, e.what());
  }
}

bool Curve::SaveFile(const std::string& path) const {
  // The text is put together by hand to get one compact key per line, in the form from_json reads.
  std::string out = "{\n  \"keys\": [";
  const std::vector<Keyframe>& keys = Keys();
  for (std::size_t i = 0; i < keys.size(); ++i) out += (i == 0 ? "\n    " : ",\n    ") + KeyToJson(keys[i]).dump();
  out += keys.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return FileSystem::WriteTextAtomic(path, out);
}

void to_json(nlohmann::json& j, const Curve& curve) {
  nlohmann::json keys = nlohmann::json::array();
  for (const Keyframe& k : curve.Keys()) {
    keys.push_back(KeyToJson(k));
  }
  j = nlohmann::json{{"keys", std::move(keys)}};
}

void from_json(const nlohmann::json& j, Curve& curve) {
  if (!j.is_object()) {
    throw std::runtime_error(std::string("curve: expected an object with \"keys\", got ") + j.type_name());
  }
  const auto keys = j.find("keys");
  if (keys == j.end()) {
    throw std::runtime_error("curve: missing \"keys\"");
  }
  if (!keys->is_array()) {
    throw std::runtime_error(std::string("curve: \"keys\" must be an array, got ") + keys->type_name());
  }
  // Keys gather in a local list and the curve is assigned only at the end, so a bad key throws and
  // leaves the caller's curve as it was.
  std::vector<Keyframe> parsed;
  parsed.reserve(keys->size());
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const nlohmann::json& key = (*keys)[i];
    if (!key.is_array() || key.size() != 4) {
      throw std::runtime_error("curve key " + std::to_string(i) +
                               ": expected [time, value, inTangent, outTangent], got " +
                               (key.is_array() ? std::to_string(key.size()) + " elements" : key.type_name()));
    }
    parsed.push_back(
        {ReadNumber(key[0], i, 0), ReadNumber(key[1], i, 1), ReadNumber(key[2], i, 2), ReadNumber(key[3], i, 3)});
  }
  curve = Curve(std::move(parsed));
}

}  // namespace qr
