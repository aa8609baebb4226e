#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace qr {

// The 32 physics layers: their names, which pairs meet (the collision matrix) and which layers
// meet only trigger volumes (masses of small static blocks that bodies never stand on).
class PhysicsLayers {
 public:
  static constexpr int Count = 32;

  // Reads {"layers": [names by index], "ignore": [[a, b], ...], "triggersOnly": [names]}.
  // Throws FileError on a broken file; the previous table stays then.
  static void Load(const std::string& path);
  // The same from the file's text; path names the file in messages.
  static void FromText(const std::string& text, const std::string& path);
  // Loads content/physics/layers.json once, when nothing was loaded yet (defaults if missing).
  static void EnsureLoaded();
  // Every layer unnamed, every pair meeting, no trigger-only layer.
  static void Reset();

  static int NameToLayer(const std::string& name);
  static const std::string& Name(int layer);
  // Bits of the layers that layer meets.
  static std::uint32_t CollisionMask(int layer);
  static bool Collide(int a, int b);
  static void SetCollide(int a, int b, bool collide);
  static std::uint32_t TriggersOnlyMask() { return _triggersOnly; }
  // Bumped whenever the table changes, so the world can refresh its filters.
  static unsigned Revision() { return _revision; }

 private:
  static inline std::array<std::string, Count> _names{};
  static inline std::array<std::uint32_t, Count> _masks = [] {
    std::array<std::uint32_t, Count> m{};
    m.fill(0xFFFFFFFFu);
    return m;
  }();
  static inline std::uint32_t _triggersOnly = 0;
  static inline bool _loaded = false;
  static inline unsigned _revision = 0;
};

}  // namespace qr
