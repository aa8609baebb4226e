#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace qr {

// One point of a Curve: the value at a time and the slopes (value per time) arriving and leaving.
struct Keyframe {
  float Time = 0.0f;
  float Value = 0.0f;
  float InTangent = 0.0f;
  float OutTangent = 0.0f;
  bool operator==(const Keyframe&) const = default;
};

// A designer-set function of one variable: keys sorted by time, cubic Hermite between them,
// flat beyond the first and last key.
class Curve {
 public:
  // A curve with no keys (evaluates to 0).
  Curve() = default;
  // Takes the keys in any order; keys of equal time keep their given order.
  explicit Curve(std::vector<Keyframe> keys);
  Curve(const Curve& other) noexcept : _keys(other._keys) {
    if (_keys) ++_keys->Uses;
  }
  Curve(Curve&& other) noexcept : _keys(other._keys) { other._keys = nullptr; }
  Curve& operator=(const Curve& other) noexcept {
    if (other._keys) ++other._keys->Uses;
    Drop();
    _keys = other._keys;
    return *this;
  }
  Curve& operator=(Curve&& other) noexcept {
    if (this != &other) {
      Drop();
      _keys = other._keys;
      other._keys = nullptr;
    }
    return *this;
  }
  ~Curve() { Drop(); }

  // Straight line through (t0, v0) and (t1, v1), flat outside them; a step at t0 if t0 == t1.
  static Curve Linear(float t0, float v0, float t1, float v1);
  // v everywhere, as two flat keys at times 0 and 1 so there is something to edit.
  static Curve Constant(float v);
  // From (t0, v0) to (t1, v1) starting and ending with zero slope.
  static Curve EaseInOut(float t0, float v0, float t1, float v1);

  // Value at t: 0 with no keys, the first or last value outside the keys' times; where two keys share
  // a time the later one holds from that time on.
  float Evaluate(float t) const;

  // Inserts key after any keys of the same time; returns its index.
  std::size_t AddKey(const Keyframe& key);
  // AddKey with the given tangents (flat by default).
  std::size_t AddKey(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f);
  // The keys, sorted by time.
  const std::vector<Keyframe>& Keys() const;

  // Reads a curve from a JSON file; throws std::runtime_error naming the file if it cannot be read or parsed.
  static Curve LoadFile(const std::string& path);
  // Writes the curve as JSON, one key per line, replacing the file only once fully written; false on failure.
  bool SaveFile(const std::string& path) const;

  bool operator==(const Curve& other) const { return Keys() == other.Keys(); }

 private:
  // Copies share their keys until one of them changes: a level holds tens of thousands of
  // chunks with the same curve, each of which would otherwise take a block of its own. The
  // count of users is a plain one: a locked count made every chunk's copy and release wait
  // for the memory traffic before it, and curves stay on the main thread (the read-ahead
  // worker makes none).
  struct SharedKeys {
    std::vector<Keyframe> Keys;
    std::size_t Uses = 1;
  };
  SharedKeys* _keys = nullptr;
  void Drop() noexcept {
    if (_keys && --_keys->Uses == 0) delete _keys;
  }
  // The keys to change in place, copied first when another curve still shares them.
  std::vector<Keyframe>& OwnKeys();
};

// {"keys":[[time,value,inTangent,outTangent],...]}
void to_json(nlohmann::json& j, const Curve& curve);
// Throws std::runtime_error saying what is wrong when j does not have that form.
void from_json(const nlohmann::json& j, Curve& curve);

}  // namespace qr
