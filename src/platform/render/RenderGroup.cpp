#include "platform/render/RenderGroup.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr {

namespace {

// A placement's bits folded into 64: each step is one-to-one, so a change in any one word
// always shows; a group then keeps 8 bytes per member for it instead of the matrix.
std::uint64_t PlacementKey(const glm::mat4& m) {
  std::uint64_t words[8];
  static_assert(sizeof(words) == sizeof(glm::mat4));
  std::memcpy(words, &m, sizeof(words));
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint64_t w : words) h = (h ^ w) * 0x100000001b3ull;
  return h;
}

// The material a sub-mesh is drawn with: the last slot serves every sub-mesh past the list.
const Material* SlotMaterial(const Renderer& r, std::size_t subMesh) {
  std::size_t n = r.MaterialCount();
  return n ? r.GetMaterial(std::min(subMesh, n - 1)) : nullptr;
}

bool BlendedSlot(const Renderer& r, std::size_t subMesh) {
  const Material* m = SlotMaterial(r, subMesh);
  return m && m->Blended();
}

// Turned only by multiples of 90 degrees (each axis maps onto one world axis).
bool AxisAligned(const glm::mat4& m) {
  for (int c = 0; c < 3; ++c) {
    float len = std::abs(m[c][0]) + std::abs(m[c][1]) + std::abs(m[c][2]);
    int big = 0;
    for (int r = 0; r < 3; ++r)
      if (std::abs(m[c][r]) > 1e-5f * len) ++big;
    if (big != 1) return false;
  }
  return true;
}

bool IsSingleBox(const Mesh& mesh) {
  if (mesh.Vertices.size() != 24) return false;
  std::size_t indices = 0;
  for (const auto& s : mesh.SubMeshes) indices += s.size();
  if (indices != 36) return false;
  // Every corner on the bounds, every normal along an axis: a closed box.
  for (const Mesh::Vertex& v : mesh.Vertices) {
    for (int a = 0; a < 3; ++a)
      if (v.Position[a] != mesh.BoundsMin()[a] && v.Position[a] != mesh.BoundsMax()[a]) return false;
    if (std::abs(std::abs(v.Normal.x) + std::abs(v.Normal.y) + std::abs(v.Normal.z) - 1.0f) > 1e-4f) return false;
  }
  return true;
}

struct Box {
  glm::vec3 Min, Max;
};

// The boxes of a group in a grid of cells over x and z, each cell listing the boxes that
// reach into it; storage kept between rebuilds.
class BoxGrid {
 public:
  void Build(const std::vector<Box>& boxes, float cell, float tolerance) {
    _boxes = &boxes;
    _tol = tolerance;
    _nx = _nz = 0;
    if (boxes.empty()) return;
    glm::vec2 lo(boxes[0].Min.x, boxes[0].Min.z), hi(boxes[0].Max.x, boxes[0].Max.z);
    for (const Box& b : boxes) {
      lo = glm::min(lo, glm::vec2(b.Min.x, b.Min.z));
      hi = glm::max(hi, glm::vec2(b.Max.x, b.Max.z));
    }
    _origin = lo - glm::vec2(2.0f * tolerance);
    // Never more cells than a few per box, however far apart the boxes lie.
    const double limit = 4.0 * static_cast<double>(boxes.size()) + 64.0;
    for (;;) {
      _cell = cell;
      _nx = static_cast<long>((hi.x - _origin.x) / cell) + 2;
      _nz = static_cast<long>((hi.y - _origin.y) / cell) + 2;
      if (static_cast<double>(_nx) * static_cast<double>(_nz) <= limit) break;
      cell *= 2.0f;
    }
    _start.assign(static_cast<std::size_t>(_nx * _nz + 1), 0);
    auto span = [&](const Box& b, long& x0, long& x1, long& z0, long& z1) {
      x0 = CellX(b.Min.x - _tol), x1 = CellX(b.Max.x + _tol);
      z0 = CellZ(b.Min.z - _tol), z1 = CellZ(b.Max.z + _tol);
    };
    long x0, x1, z0, z1;
    for (const Box& b : boxes) {
      span(b, x0, x1, z0, z1);
      for (long x = x0; x <= x1; ++x)
        for (long z = z0; z <= z1; ++z) ++_start[static_cast<std::size_t>(x * _nz + z + 1)];
    }
    for (std::size_t i = 1; i < _start.size(); ++i) _start[i] += _start[i - 1];
    _items.resize(_start.back());
    _fill.assign(_start.begin(), _start.end() - 1);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      span(boxes[i], x0, x1, z0, z1);
      for (long x = x0; x <= x1; ++x)
        for (long z = z0; z <= z1; ++z) _items[_fill[static_cast<std::size_t>(x * _nz + z)]++] = static_cast<std::uint32_t>(i);
    }
  }

  // True when a box other than `self` holds all three points.
  bool Covers(const glm::vec3 (&p)[3], std::size_t self) const {
    if (!_nx) return false;
    long x = CellX(p[0].x), z = CellZ(p[0].z);
    std::size_t c = static_cast<std::size_t>(x * _nz + z);
    for (std::uint32_t k = _start[c]; k < _start[c + 1]; ++k) {
      std::uint32_t i = _items[k];
      if (i == self) continue;
      const Box& b = (*_boxes)[i];
      bool all = true;
      for (int j = 0; j < 3 && all; ++j)
        all = glm::all(glm::greaterThanEqual(p[j], b.Min - _tol)) && glm::all(glm::lessThanEqual(p[j], b.Max + _tol));
      if (all) return true;
    }
    return false;
  }

 private:
  long CellX(float x) const { return std::clamp(static_cast<long>(std::floor((x - _origin.x) / _cell)), 0L, _nx - 1); }
  long CellZ(float z) const { return std::clamp(static_cast<long>(std::floor((z - _origin.y) / _cell)), 0L, _nz - 1); }
  const std::vector<Box>* _boxes = nullptr;
  glm::vec2 _origin{0.0f};
  float _cell = 1.0f, _tol = 0.0f;
  long _nx = 0, _nz = 0;
  std::vector<std::uint32_t> _start, _fill, _items;
};

RenderGroup::Facing FacingOf(const glm::vec3& n) {
  const float t = 0.999f;
  if (n.x > t) return RenderGroup::PlusX;
  if (n.x < -t) return RenderGroup::MinusX;
  if (n.y > t) return RenderGroup::PlusY;
  if (n.y < -t) return RenderGroup::MinusY;
  if (n.z > t) return RenderGroup::PlusZ;
  if (n.z < -t) return RenderGroup::MinusZ;
  return RenderGroup::Other;
}

std::int8_t Snorm(float v) { return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)); }
std::uint8_t Unorm(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

RenderGroup::~RenderGroup() {
  if (_registry >= 0) RenderSystem::UnregisterGroup(this, _registry);
  for (Renderer* r : _members) r->_group = nullptr;
}

void RenderGroup::OnEnable() {
  // As for its renderers: with nothing to draw into, no member needs gathering.
  if (RenderSystem::Unseen()) return;
  if (_registry < 0) _registry = RenderSystem::RegisterGroup(this);
  // Renderers switched on before the group (or while it was off) were drawn on their own.
  for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>()) {
    if (r->_group || r->Object() == Object() || !r->IsActiveAndEnabled()) continue;
    if (r->Object()->Parent()->GetComponentInParent<RenderGroup>() != this) continue;
    if (r->_registry >= 0) {
      RenderSystem::Unregister(r, r->_registry);
      r->_registry = -1;
    }
    r->_group = this;
    Add(r);
  }
}

void RenderGroup::OnDisable() {
  if (_registry >= 0) {
    RenderSystem::UnregisterGroup(this, _registry);
    _registry = -1;
  }
  HandBackMembers();
}

// Members still switched on stay visible, drawn on their own.
void RenderGroup::HandBackMembers() {
  for (Renderer* r : _members) {
    r->_group = nullptr;
    if (r->_registry < 0) r->_registry = RenderSystem::Register(r);
  }
  _members.clear();
  _state.clear();
  _loose.clear();
  _merged.clear();
  _order.clear();
  _mergedCount = 0;
  _dropped = false;
  _dirty = true;
  ++_version;
}

void RenderGroup::Add(Renderer* r) {
  _members.push_back(r);
  MemberState s;
  s.Seen = PlacementKey(r->GetNode().LocalToWorld());
  s.Since = RenderSystem::DrawCount();
  _state.push_back(s);
  // Drawn on its own until it has settled: a chunk that appears often starts to move.
  _loose.push_back(r);
}

void RenderGroup::Remove(Renderer* r) {
  auto it = std::find(_members.begin(), _members.end(), r);
  if (it == _members.end()) return;
  std::size_t i = static_cast<std::size_t>(it - _members.begin());
  if (_state[i].Merged) _dirty = true;
  else _loose.erase(std::remove(_loose.begin(), _loose.end(), r), _loose.end());
  _members[i] = _members.back();
  _members.pop_back();
  _state[i] = _state.back();
  _state.pop_back();
}

bool RenderGroup::Prepare(std::int64_t drawFrame, bool checkMoves, bool mayMerge) {
  bool rebuild = _dirty, settled = false;
  if (checkMoves) {
    for (std::size_t i = 0; i < _members.size(); ++i) {
      MemberState& s = _state[i];
      const std::uint64_t seen = PlacementKey(_members[i]->GetNode().LocalToWorld());
      if (seen != s.Seen) {
        s.Seen = seen;
        s.Since = drawFrame;
        if (s.Merged) rebuild = true;
      } else if (!s.Merged && !s.Blended && drawFrame - s.Since >= SettleFrames) {
        settled = true;
      }
    }
  }
  if (!rebuild && !(settled && mayMerge)) return false;
  Rebuild(drawFrame);
  return true;
}

RenderGroup::Range RenderGroup::ShadowRange(bool lit) const {
  const Range& first = _runs[RunIndex(lit, true, 0)];
  const Range& last = _runs[RunIndex(lit, true, FacingCount - 1)];
  return {first.First, last.First + last.Count - first.First};
}

bool RenderGroup::FacingVisibleFrom(int facing, const glm::vec3& eye) const {
  switch (facing) {
    case PlusX: return eye.x > _min.x;
    case MinusX: return eye.x < _max.x;
    case PlusY: return eye.y > _min.y;
    case MinusY: return eye.y < _max.y;
    case PlusZ: return eye.z > _min.z;
    case MinusZ: return eye.z < _max.z;
    default: return true;
  }
}

void RenderGroup::Rebuild(std::int64_t drawFrame) {
  _loose.clear();
  _order.clear();
  bool any = false;
  for (std::size_t i = 0; i < _members.size(); ++i) {
    auto* r = static_cast<const MeshRenderer*>(_members[i]);
    MemberState& s = _state[i];
    const glm::mat4& w = r->GetNode().LocalToWorld();
    s.Seen = PlacementKey(w);
    const Mesh* m = r->GetMesh();
    s.Blended = false;
    if (m)
      for (std::size_t k = 0; k < m->SubMeshCount(); ++k) s.Blended = s.Blended || BlendedSlot(*r, k);
    const bool loose = s.Blended || drawFrame - s.Since < SettleFrames;
    s.Merged = !loose;  // also a member with nothing to draw: it waits for nothing
    if (loose) _loose.push_back(_members[i]);
    if (!m || m->Vertices.empty()) continue;
    // Bounds hold the loose members too, so that the group is seen while they settle.
    glm::vec3 lo, hi;
    m->WorldBounds(w, lo, hi);
    _min = any ? glm::min(_min, lo) : lo;
    _max = any ? glm::max(_max, hi) : hi;
    any = true;
    if (!loose) _order.push_back(r);
  }
  if (!any) _min = _max = GetNode().Position();
  Emit();
  _dirty = false;
  ++_version;
}

void RenderGroup::DropMerged() {
  if (_merged.empty()) return;
  std::vector<Vertex>().swap(_merged);
  _dropped = true;
}

void RenderGroup::RestoreMerged(std::int64_t drawFrame) {
  if (_dirty) {
    Rebuild(drawFrame);
    return;
  }
  if (_dropped) Emit();
}

void RenderGroup::Emit() {
  struct Entry {
    const MeshRenderer* R;
    const Mesh* M;
    const glm::mat4* W;
    long Box;  // index in boxes, or -1 when the member is not one axis-aligned box
  };
  // Storage kept between rebuilds (drawing runs on one thread).
  static std::vector<Entry> entries;
  static std::vector<Box> boxes;
  static std::vector<Vertex> runs[4 * FacingCount];
  static BoxGrid grid;
  entries.clear();
  boxes.clear();
  for (auto& run : runs) run.clear();
  _hidden = 0;

  float cell = 0.0f;
  for (const Renderer* member : _order) {
    auto* r = static_cast<const MeshRenderer*>(member);
    const Mesh* m = r->GetMesh();
    if (!m || m->Vertices.empty()) continue;
    const glm::mat4& w = r->GetNode().LocalToWorld();
    long box = -1;
    if (IsSingleBox(*m) && AxisAligned(w)) {
      glm::vec3 lo, hi;
      m->WorldBounds(w, lo, hi);
      box = static_cast<long>(boxes.size());
      boxes.push_back({lo, hi});
      float extent = std::min(hi.x - lo.x, hi.z - lo.z);
      if (extent > 0.0f && (cell == 0.0f || extent < cell)) cell = extent;
    }
    entries.push_back({r, m, &w, box});
  }
  if (cell <= 0.0f) cell = 1.0f;
  // Rounding slack for "lies on the neighbour's face", and how far a face is probed into
  // the neighbour: both small against the smallest box.
  const float tolerance = cell * 1e-3f, probe = cell * 1e-2f;
  grid.Build(boxes, cell, tolerance);

  for (const Entry& e : entries) {
    const glm::mat4& w = *e.W;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(w)));
    for (std::size_t s = 0; s < e.M->SubMeshCount(); ++s) {
      const Material* mat = SlotMaterial(*e.R, s);
      const glm::vec4 colour = mat ? mat->Colour : glm::vec4(1.0f, 0.0f, 1.0f, 1.0f);
      const bool lit = !mat || mat->Lit;
      const std::uint8_t rgba[4] = {Unorm(colour.r), Unorm(colour.g), Unorm(colour.b), Unorm(colour.a)};
      const auto& idx = e.M->SubMeshes[s];
      for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = glm::vec3(w * glm::vec4(e.M->Vertices[idx[t + static_cast<std::size_t>(k)]].Position, 1.0f));
        const glm::vec3 n = glm::normalize(normalMatrix * e.M->Vertices[idx[t]].Normal);
        if (e.Box >= 0) {
          // A face pressed against a neighbour box that covers it is never seen.
          glm::vec3 probed[3] = {p[0] + n * probe, p[1] + n * probe, p[2] + n * probe};
          if (grid.Covers(probed, static_cast<std::size_t>(e.Box))) {
            ++_hidden;
            continue;
          }
        }
        auto& run = runs[RunIndex(lit, e.R->CastShadows(), FacingOf(n))];
        for (int k = 0; k < 3; ++k) {
          const glm::vec3 vn = k == 0 ? n : glm::normalize(normalMatrix * e.M->Vertices[idx[t + static_cast<std::size_t>(k)]].Normal);
          run.push_back({p[k], {Snorm(vn.x), Snorm(vn.y), Snorm(vn.z), 0}, {rgba[0], rgba[1], rgba[2], rgba[3]}});
        }
      }
    }
  }
  std::size_t total = 0;
  for (const auto& run : runs) total += run.size();
  _merged.clear();
  _merged.reserve(total);
  for (int k = 0; k < 4 * FacingCount; ++k) {
    _runs[k] = {_merged.size(), runs[k].size()};
    _merged.insert(_merged.end(), runs[k].begin(), runs[k].end());
  }
  _mergedCount = _merged.size();
  _dropped = false;
}

}  // namespace qr
