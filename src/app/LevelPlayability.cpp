/*
 * Checks that a level recipe gives a level whose stone can be reached and suffices for its
 * collectors, and throws a FileError that blames one setting when it does not. CheckRecipe needs
 * only the recipe's numbers, so it can run before anything is built; CheckBuilt measures the
 * objects a constructor has already made. For that, meshes and colliders are reduced to
 * world-space boxes, which a Checker compares with one another. An absent object shows up as null
 * or as an empty box, and the check concerned passes over it instead of failing.
 */
#include "app/LevelPlayability.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "app/EditorRecipe.hpp"
#include "collectors/Bridge.hpp"
#include "collectors/BridgeMaster.hpp"
#include "collectors/Statue.hpp"
#include "collectors/StatueMaster.hpp"
#include "construction/BrushMaster.hpp"
#include "construction/LevelConstructor.hpp"
#include "construction/Platform.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/physics/BoxCollider.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "stone/Chunk.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

namespace {

// Three significant digits: 4.3333 prints as 4.33, and 1234 as 1.23e+03.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

std::string Pair(const glm::vec2& v) { return "[" + Num(v.x) + ", " + Num(v.y) + "]"; }

// Starts inside out, Lo at the largest float and Hi at the lowest, so the first Add replaces both.
// Any() can look at x alone because an Add sets all three axes together.
struct Box {
  glm::vec3 Lo{std::numeric_limits<float>::max()};
  glm::vec3 Hi{std::numeric_limits<float>::lowest()};
  bool Any() const { return Lo.x <= Hi.x; }
  void Add(const glm::vec3& lo, const glm::vec3& hi) {
    Lo = glm::min(Lo, lo);
    Hi = glm::max(Hi, hi);
  }
  void Add(const Box& b) {
    if (b.Any()) Add(b.Lo, b.Hi);
  }
};

// Everything an object and its children draw, switched on or not (a statue's three poses).
Box MeshBounds(const SceneObject* o) {
  Box box;
  if (!o) return box;
  for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>(true)) {
    const Mesh* m = r->GetMesh();
    // A renderer with nothing to draw must not add a point to the box.
    if (!m || m->Vertices.empty()) continue;
    glm::vec3 lo, hi;
    m->WorldBounds(r->GetNode().LocalToWorld(), lo, hi);
    box.Add(lo, hi);
  }
  return box;
}

// All eight corners go through the world matrix, since two opposite corners would not span the box
// of a rotated collider.
Box ColliderBounds(const BoxCollider& c) {
  Box box;
  const glm::mat4& w = c.GetNode().LocalToWorld();
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the side on each axis: i = 5 (binary 101) is +x, -y, +z.
    const glm::vec3 corner =
        c.Center() + c.Size() * glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    const glm::vec3 p(w * glm::vec4(corner, 1.0f));
    box.Add(p, p);
  }
  return box;
}

// A missing object, child or collider all give the empty box, so callers need just one Any() test.
Box ChildColliderBounds(const SceneObject* o, const char* child) {
  Node* n = o ? o->GetNode().Find(child) : nullptr;
  BoxCollider* c = n ? n->Object()->GetComponent<BoxCollider>() : nullptr;
  return c ? ColliderBounds(*c) : Box{};
}

// Null for an index outside the list, an empty slot or an object without a Platform, so callers
// may count up to PlatformsCount without comparing it with the list's length.
Platform* PlatformAt(const LevelConstructor& c, int i) {
  SceneObject* o =
      i >= 0 && static_cast<std::size_t>(i) < c.Platforms.size() ? c.Platforms[static_cast<std::size_t>(i)] : nullptr;
  return o ? o->GetComponent<Platform>() : nullptr;
}

Box GroundOf(const LevelConstructor& c, int i) {
  Platform* p = PlatformAt(c, i);
  return p ? MeshBounds(p->Plane) : Box{};
}

// Keeps references to the recipe and the constructor, so it must not outlive either; the file name
// is its own copy.
class Checker {
 public:
  Checker(const EditorRecipe& recipe, const LevelConstructor& c, std::string file)
      : _recipe(recipe), _c(c), _file(std::move(file)) {}

  // The setting's name serves both as the path in the file and as the start of the message, so it
  // must be spelled as the recipe's key.
  [[noreturn]] void Fail(const std::string& setting, const std::string& why) const {
    throw FileError(_file, "/" + setting, "\"" + setting + "\" " + why);
  }

  // Blocks need to share at least ReachOverlap of height with the pickup. Only two extremes are
  // kept over all platforms, the lowest top and the highest bottom: if these are within reach, so
  // is every block between.
  void Reach() const {
    const SceneObject* player = _c.Tractor;
    const Box pickup = ChildColliderBounds(player, "Pickup");
    if (!pickup.Any()) return;
    // The tractors ride the ground: the pickup's reach counts from the tractor's origin.
    const float ground = player->GetNode().Position().y;
    // These are compared with the blocks' world heights below, which holds as long as the ground
    // lies at y = 0.
    const float reachLo = pickup.Lo.y - ground, reachHi = pickup.Hi.y - ground;
    // With no block found both keep these starting values, and neither test below can fail.
    float lowestTop = std::numeric_limits<float>::max(), highestBottom = std::numeric_limits<float>::lowest();
    for (int i = 0; i < _c.PlatformsCount; ++i) {
      Platform* p = PlatformAt(_c, i);
      if (!p || !p->StoneGenerator()) continue;
      for (Chunk* chunk : p->StoneGenerator()->GetComponentsInChildren<Chunk>(true)) {
        BoxCollider* collider = chunk->GetComponent<BoxCollider>();
        if (!collider) continue;
        const Box b = ColliderBounds(*collider);
        lowestTop = std::min(lowestTop, b.Hi.y);
        highestBottom = std::max(highestBottom, b.Lo.y);
      }
    }
    const std::string reach = "the pickup reaches from " + Num(reachLo) + " to " + Num(reachHi);
    // With a reach from 0 to 1 and an overlap of 0.1, say, a lowest top at 0.04 fails, and the
    // advice is to raise the stone by 0.06.
    if (lowestTop < reachLo + LevelPlayability::ReachOverlap)
      Fail("StoneDisplacement", Num(_recipe.StoneDisplacement) + " with \"WaveHeight\" " + Num(_recipe.WaveHeight) +
                                    " buries stone out of the tractors' reach: the lowest blocks' tops lie at " +
                                    Num(lowestTop) + ", " + reach + "; raise \"StoneDisplacement\" by at least " +
                                    Num(reachLo + LevelPlayability::ReachOverlap - lowestTop) +
                                    " or lower \"WaveHeight\"");
    // The mirror case: with the same numbers a highest bottom at 1.25 is above 0.9, so the advice
    // is to lower the stone by 0.35.
    if (highestBottom > reachHi - LevelPlayability::ReachOverlap)
      Fail("StoneDisplacement", Num(_recipe.StoneDisplacement) + " with \"WaveHeight\" " + Num(_recipe.WaveHeight) +
                                    " floats stone out of the tractors' reach: the highest blocks' bottoms lie at " +
                                    Num(highestBottom) + ", " + reach + "; lower \"StoneDisplacement\" by at least " +
                                    Num(highestBottom - (reachHi - LevelPlayability::ReachOverlap)) +
                                    " or lower \"WaveHeight\"");
  }

  // Every used bridge's blocks over the ground of the platforms it joins, every statue over
  // the last platform's.
  void Lanes() const {
    const int n = _c.TractorsCount;
    // The cast gives null for an unset script or one of another class, and the bridges are then
    // left out.
    auto* bridges = dynamic_cast<BridgeMaster*>(_c.BridgeMasterScript);
    if (bridges)
      for (int i = 0; i + 1 < _c.PlatformsCount; ++i) {
        // Bridge i leads on to platform i + 1, whose ground is the one measured; the last platform
        // has a statue instead.
        const Box ground = GroundOf(_c, i + 1);
        for (int t = 0; t < n; ++t) {
          Bridge* b = bridges->GetBridge(i, t);
          if (!b || !ground.Any()) continue;
          Box blocks;
          // One box around all the blocks is enough, as only the outermost sides matter to
          // Overhang.
          for (SceneObject* block : b->Blocks()) blocks.Add(MeshBounds(block));
          Overhang(blocks, ground, "BridgesSpace", _recipe.BridgesSpace, "bridges' blocks",
                   "the next platform's ground");
        }
      }
    auto* statues = dynamic_cast<StatueMaster*>(_c.StatueMasterScript);
    if (!statues) return;
    const Box ground = GroundOf(_c, _c.PlatformsCount - 1);
    // Overhang must not be given an empty ground, so the loop does not start without one.
    for (int t = 0; t < n && ground.Any(); ++t)
      if (Statue* s = statues->GetStatue(t))
        Overhang(MeshBounds(s->Object()), ground, "StatueSpace", _recipe.StatueSpace, "statues",
                 "the last platform's ground");
  }

  // Tests where the tractors' bodies stand at the start: each within the first ground's width, and
  // no two closer than MinGap.
  void Start() const {
    const Box ground = GroundOf(_c, 0);
    std::vector<Box> bodies;
    for (int t = 0; t < _c.TractorsCount && static_cast<std::size_t>(t) < _c.Tractors.size(); ++t) {
      const Box body = ChildColliderBounds(_c.Tractors[static_cast<std::size_t>(t)], "Body Collider");
      if (!body.Any()) continue;
      // Only x is tested, the axis along which the tractors are spaced. Without a ground this is
      // skipped, but the bodies are still compared with each other.
      if (ground.Any() && (body.Lo.x < ground.Lo.x || body.Hi.x > ground.Hi.x))
        Fail("BridgesSpace", Num(_recipe.BridgesSpace) + " with " + std::to_string(_c.TractorsCount) +
                                 " tractors starts tractor " + std::to_string(t) +
                                 " beside the first platform's ground; lower it or widen \"StoneSize\" x");
      // Two bodies touch only if their ranges, widened by MinGap, overlap in both x and z. Bodies
      // at x 0 to 2 and 2.05 to 4 are too close if their z ranges meet too, but pass if one stands
      // well behind the other.
      for (std::size_t o = 0; o < bodies.size(); ++o)
        if (body.Lo.x < bodies[o].Hi.x + MinGap && bodies[o].Lo.x < body.Hi.x + MinGap &&
            body.Lo.z < bodies[o].Hi.z + MinGap && bodies[o].Lo.z < body.Hi.z + MinGap)
          Fail("BridgesSpace", Num(_recipe.BridgesSpace) + " starts tractors " + std::to_string(o) + " and " +
                                   std::to_string(t) + " touching each other");
      // Added after the comparison, so a body never meets itself and each pair is tested once.
      bodies.push_back(body);
    }
  }

  // Every type that plays finds at least what its collector needs on every platform.
  void Chunks() const {
    auto* bridges = dynamic_cast<BridgeMaster*>(_c.BridgeMasterScript);
    auto* statues = dynamic_cast<StatueMaster*>(_c.StatueMasterScript);
    for (int i = 0; i < _c.PlatformsCount; ++i) {
      Platform* p = PlatformAt(_c, i);
      if (!p || !p->StoneGenerator()) continue;
      // Chunk type t belongs to tractor t, whose bridge or statue is looked up with the same
      // number.
      std::map<int, int> counts;
      for (Chunk* chunk : p->StoneGenerator()->GetComponentsInChildren<Chunk>(true)) ++counts[chunk->Type()];
      const bool last = i == _c.PlatformsCount - 1;
      for (int t = 0; t < _c.TractorsCount; ++t) {
        const ChunksCollector* collector = nullptr;
        if (last)
          collector = statues ? statues->GetStatue(t) : nullptr;
        else
          collector = bridges ? bridges->GetBridge(i, t) : nullptr;
        if (!collector) continue;
        // A type with no chunk on the platform is not in the map; the lookup then adds it with 0,
        // which is the right count.
        const int need = collector->RequiredChunks(), have = counts[t];
        if (have >= need) continue;
        const std::string shortfall = std::to_string(have) + " chunks of type " + std::to_string(t) + " on platform " +
                                      std::to_string(i) + ", fewer than its " + (last ? "statue" : "bridge") +
                                      " needs (" + std::to_string(need) + ", \"" +
                                      (last ? "StatueChunks" : "BridgeChunks") + "\")";
        // A shortage of type 0 is put down to the size of the field, one of the other types to the
        // brushes that paint them.
        if (t == 0) Fail("StoneSize", "leaves " + shortfall);
        const glm::vec2 draws = _c.BrushMaster ? _c.BrushMaster->BrushTypedCountBounds() : glm::vec2(1.0f);
        // An upper bound of 0 or less means that no brush is ever drawn, so a change of brush size
        // could not help.
        if (draws.y <= 0.0f) Fail("BrushCountBounds", Pair(draws) + " makes no brush: " + shortfall);
        const glm::vec2 sizes = _c.BrushMaster ? _c.BrushMaster->BrushSizeBounds() : glm::vec2(0.0f);
        Fail("BrushSizeBounds", Pair(sizes) + " paints " + shortfall);
      }
    }
  }

 private:
  // Gap below which two tractors' bodies count as touching.
  static constexpr float MinGap = 0.1f;

  // Fails when a part sticks out sideways over the ground, and works out the widest spacing that
  // would still fit. The ground must not be empty: its inside-out bounds would read as a huge
  // overhang.
  void Overhang(const Box& part, const Box& ground, const char* setting, float space, const char* what,
                const char* where) const {
    constexpr float Slack = 1e-3f;
    // The larger of the left and right overhang; negative when the part lies inside on both sides.
    const float past = std::max(ground.Lo.x - part.Lo.x, part.Hi.x - ground.Hi.x);
    if (!part.Any() || past <= Slack) return;
    const int n = _c.TractorsCount;
    const std::string side = std::string(what) + " " + Num(past) + " past the side of " + where + " (x from " +
                             Num(ground.Lo.x) + " to " + Num(ground.Hi.x) + ")";
    // A single tractor has no spacing to reduce, and the lane below would be 0 and divide by zero.
    if (n < 2) Fail("StoneSize", "x " + Num(_recipe.StoneSize.x) + " is too narrow: it leaves the " + side);
    // With lanes spread evenly about the middle, the outer one lies (n - 1) / 2 spacings out. For
    // 4 tractors at spacing 5 that is 1.5 spacings; an overhang of 1 then takes 1 / 1.5 = 0.667
    // off the spacing, leaving 4.333.
    const float lane = 0.5f * static_cast<float>(n - 1);
    const float fits = space - past / lane;
    // Rounded down to hundredths, 4.333 to 4.33, so that the advised spacing is not above the one
    // that fits.
    Fail(setting, Num(space) + " with " + std::to_string(n) + " tractors puts the outer " + side + "; at most " +
                      Num(std::floor(fits * 100.0f) / 100.0f) + " fits, or widen \"StoneSize\" x");
  }

  const EditorRecipe& _recipe;
  const LevelConstructor& _c;
  std::string _file;
};

}  // namespace

// A recipe's default values give 15 / 0.2 = 75 columns and 75 rows, so 5625 chunks a field and
// 11250 on two platforms. The height in StoneSize.y plays no part. VoxelSize must not be 0.
long long LevelPlayability::ChunkCount(const EditorRecipe& r) {
  // The field's own fitting: whole cells of 0.2 x voxel size, halves to even.
  const float cell = 0.2f * r.VoxelSize;
  const auto columns = static_cast<long long>(std::nearbyint(r.StoneSize.x / cell));
  const auto rows = static_cast<long long>(std::nearbyint(r.StoneSize.z / cell));
  return static_cast<long long>(r.PlatformsCount) * columns * rows;
}

void LevelPlayability::CheckRecipe(const EditorRecipe& r, const std::string& file) {
  // Dividing by the platforms gives back columns times rows exactly; the max keeps a recipe
  // without platforms from dividing by zero.
  const long long field = ChunkCount(r) / std::max(r.PlatformsCount, 1);
  if (field < MinFieldChunks)
    throw FileError(file, "/VoxelSize",
                    "\"VoxelSize\" " + Num(r.VoxelSize) + " with \"StoneSize\" [" + Num(r.StoneSize.x) + ", " +
                        Num(r.StoneSize.y) + ", " + Num(r.StoneSize.z) + "] leaves " + std::to_string(field) +
                        " chunks a field; taken stone grows back only once more than " +
                        std::to_string(StoneGenerator::RespawnBacklog) + " are gone, so a field needs at least " +
                        std::to_string(MinFieldChunks) + " or a rival robbed of its stone waits for good");
  const long long chunks = ChunkCount(r);
  // The budget covers all platforms together, and a level exactly on it passes.
  if (chunks > ChunkBudget)
    throw FileError(file, "/StoneSize",
                    "\"StoneSize\" [" + Num(r.StoneSize.x) + ", " + Num(r.StoneSize.y) + ", " + Num(r.StoneSize.z) +
                        "] at \"VoxelSize\" " + Num(r.VoxelSize) + " on " + std::to_string(r.PlatformsCount) +
                        " platforms makes " + std::to_string(chunks) + " chunks, over the " +
                        std::to_string(ChunkBudget) + " a level may hold to load in time");
}

// Call this only after the construction, since it reads the placed objects. The first check to
// fail throws and the later ones do not run, so a recipe with several faults reports them one at a
// time.
void LevelPlayability::CheckBuilt(const EditorRecipe& recipe, const LevelConstructor& constructor,
                                  const std::string& file) {
  Checker check(recipe, constructor, file);
  check.Reach();
  check.Lanes();
  check.Start();
  check.Chunks();
}

}  // namespace qr
