/*
 * Keeps one static table of layers: a name and a collision mask for each index, and a word of
 * trigger-only bits. Look-ups load the content file on first need, while Load and FromText replace
 * the whole table at once. Masks are changed in pairs, so that layer a meets b exactly when b
 * meets a. Every change raises a revision number, by which a stale copy can be told.
 */
#include "platform/physics/PhysicsLayers.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"

namespace qr {

namespace {
// Static, so that Name can return a reference that stays valid after the call.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}
bool Valid(int layer) { return layer >= 0 && layer < PhysicsLayers::Count; }
}  // namespace

// All bits set lets every layer meet every other, itself included.
void PhysicsLayers::Reset() {
  _names.fill(std::string());
  _masks.fill(0xFFFFFFFFu);
  _triggersOnly = 0;
  ++_revision;
}

void PhysicsLayers::EnsureLoaded() {
  if (_loaded) return;
  // Set before the load: if the file is broken the error is thrown once, and later look-ups go on
  // with the table as it stands. A missing file is no error.
  _loaded = true;
  std::string path = Application::ContentPath("physics/layers.json");
  if (FileSystem::Exists(path)) Load(path);
}

void PhysicsLayers::Load(const std::string& path) {
  auto text = FileSystem::ReadText(path);
  if (!text) throw FileError(path, "", "cannot read the layer table");
  FromText(*text, path);
}

void PhysicsLayers::FromText(const std::string& text, const std::string& path) {
  nlohmann::json j = JsonText::Parse(text, path);
  if (!j.is_object()) throw FileError(path, "/", "expected a JSON object");

  // Build the new table aside so a broken file leaves the old one in place.
  std::array<std::string, Count> names{};
  std::array<std::uint32_t, Count> masks{};
  masks.fill(0xFFFFFFFFu);
  std::uint32_t triggersOnly = 0;

  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array()) throw FileError(path, "/layers", "expected a list of layer names");
  if (layers->size() > static_cast<std::size_t>(Count)) throw FileError(path, "/layers", "at most 32 layers");
  for (std::size_t i = 0; i < layers->size(); ++i) {
    const auto& n = (*layers)[i];
    if (!n.is_string()) throw FileError(path, "/layers/" + std::to_string(i), "expected a name");
    std::string name = n.get<std::string>();
    // Blank names may repeat, as they only hold a place: a list of "A", "", "B" puts B at index 2.
    for (std::size_t k = 0; k < i && !name.empty(); ++k)
      if (names[k] == name) throw FileError(path, "/layers/" + std::to_string(i), "layer name used twice: " + name);
    names[i] = name;
  }
  // Searches the names just read, not the table in use, so the rules below can only refer to
  // layers of this same file. A blank name counts as unknown.
  auto find = [&](const nlohmann::json& n, const std::string& place) {
    if (!n.is_string()) throw FileError(path, place, "expected a layer name");
    std::string name = n.get<std::string>();
    for (int k = 0; k < Count; ++k)
      if (!name.empty() && names[static_cast<std::size_t>(k)] == name) return k;
    throw FileError(path, place, "unknown layer: " + name);
  };
  if (auto ignore = j.find("ignore"); ignore != j.end()) {
    if (!ignore->is_array()) throw FileError(path, "/ignore", "expected a list of layer pairs");
    for (std::size_t i = 0; i < ignore->size(); ++i) {
      const auto& p = (*ignore)[i];
      std::string place = "/ignore/" + std::to_string(i);
      if (!p.is_array() || p.size() != 2) throw FileError(path, place, "expected a pair of layer names");
      int a = find(p[0], place + "/0"), b = find(p[1], place + "/1");
      // Cleared on both sides: ignoring layers 2 and 5 takes bit 5 from mask 2 and bit 2 from mask
      // 5. A layer paired with itself no longer meets itself.
      masks[static_cast<std::size_t>(a)] &= ~(1u << b);
      masks[static_cast<std::size_t>(b)] &= ~(1u << a);
    }
  }
  if (auto only = j.find("triggersOnly"); only != j.end()) {
    if (!only->is_array()) throw FileError(path, "/triggersOnly", "expected a list of layer names");
    for (std::size_t i = 0; i < only->size(); ++i)
      triggersOnly |= 1u << find((*only)[i], "/triggersOnly/" + std::to_string(i));
  }

  // Every check has passed by now. Marking the table as loaded keeps a later look-up from putting
  // the default file over it.
  _names = std::move(names);
  _masks = masks;
  _triggersOnly = triggersOnly;
  _loaded = true;
  ++_revision;
}

int PhysicsLayers::NameToLayer(const std::string& name) {
  EnsureLoaded();
  // Without this, a blank name would match the first unnamed layer.
  if (name.empty()) return -1;
  for (int i = 0; i < Count; ++i)
    if (_names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

const std::string& PhysicsLayers::Name(int layer) {
  EnsureLoaded();
  return Valid(layer) ? _names[static_cast<std::size_t>(layer)] : Empty();
}

std::uint32_t PhysicsLayers::CollisionMask(int layer) {
  EnsureLoaded();
  return Valid(layer) ? _masks[static_cast<std::size_t>(layer)] : 0u;
}

bool PhysicsLayers::Collide(int a, int b) {
  if (!Valid(a) || !Valid(b)) return false;
  // One direction is enough, since both masks of a pair are kept alike.
  return (CollisionMask(a) >> b) & 1u;
}

void PhysicsLayers::SetCollide(int a, int b, bool collide) {
  // Loaded first, or the first look-up afterwards would load the file over this change.
  EnsureLoaded();
  if (!Valid(a) || !Valid(b)) return;
  auto& ma = _masks[static_cast<std::size_t>(a)];
  auto& mb = _masks[static_cast<std::size_t>(b)];
  if (collide) {
    ma |= 1u << b;
    mb |= 1u << a;
  } else {
    ma &= ~(1u << b);
    mb &= ~(1u << a);
  }
  ++_revision;
}

}  // namespace qr
