/*
 * Builds meshes from quads and boxes, either as built-in shapes or from JSON box lists, and keeps
 * their bounds. Each sub-mesh is an index list for one material slot, and all of them index the
 * same vertex array. The builders append geometry first and call Changed last, because WorldBounds
 * relies on the extents computed there. InstallLoader links names to these builders and to the
 * content folder.
 */
#include "platform/render/Mesh.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/Application.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/FileSystem.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Log.hpp"

namespace qr {

namespace {
// Appends four vertices of its own for each quad, so neighbouring faces keep separate normals and
// edges look hard. The slot must not be negative.
void AddQuad(Mesh& m, int slot, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
             const glm::vec3& n) {
  // A slot beyond the end also creates the ones before it, as empty index lists.
  if (static_cast<int>(m.SubMeshes.size()) <= slot) m.SubMeshes.resize(static_cast<std::size_t>(slot) + 1);
  auto base = static_cast<std::uint32_t>(m.Vertices.size());
  m.Vertices.push_back({a, n});
  m.Vertices.push_back({b, n});
  m.Vertices.push_back({c, n});
  m.Vertices.push_back({d, n});
  auto& idx = m.SubMeshes[static_cast<std::size_t>(slot)];
  // a b c d counter-clockwise seen from the side the normal points to
  idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
}  // namespace

// Must run after Vertices is edited, or the bounds stay those of the old geometry. An empty mesh
// gets a zero-sized box at the origin. The version rises on each call, whether or not anything
// differs.
void Mesh::Changed() {
  if (Vertices.empty()) {
    _min = _max = glm::vec3(0.0f);
  } else {
    _min = _max = Vertices[0].Position;
    for (const auto& v : Vertices) {
      _min = glm::min(_min, v.Position);
      _max = glm::max(_max, v.Position);
    }
  }
  ++_version;
}

// Does not call Changed, so that many boxes can be added before the bounds are computed once, as
// FromBoxes does.
void Mesh::AddBox(const MeshBox& box) {
  glm::vec3 h = box.Size * 0.5f, c = box.Centre;
  // A negative TopSlot means the top face uses the same slot as the other faces.
  int top = box.TopSlot >= 0 ? box.TopSlot : box.Slot;
  // Maps corner signs to a position: with centre (0, 1, 0) and size (2, 4, 2), P(-1, 1, -1) is
  // (-1, 3, -1).
  auto P = [&](float x, float y, float z) { return c + glm::vec3(x * h.x, y * h.y, z * h.z); };
  AddQuad(*this, top, P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), {0, 1, 0});
  AddQuad(*this, box.Slot, P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1), {0, -1, 0});
  AddQuad(*this, box.Slot, P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), {1, 0, 0});
  AddQuad(*this, box.Slot, P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), {-1, 0, 0});
  AddQuad(*this, box.Slot, P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), {0, 0, 1});
  AddQuad(*this, box.Slot, P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), {0, 0, -1});
}

Mesh Mesh::Box() { return FromBoxes({MeshBox{}}); }

// The top face goes to slot 1 and the other five to slot 0, so the top can have its own material.
Mesh Mesh::SplitBox() {
  MeshBox b;
  b.Slot = 0;
  b.TopSlot = 1;
  Mesh m = FromBoxes({b});
  m.Name = "SplitBox";
  return m;
}

Mesh Mesh::FromBoxes(const std::vector<MeshBox>& boxes) {
  Mesh m;
  for (const auto& b : boxes) m.AddBox(b);
  m.Changed();
  return m;
}

Mesh Mesh::Plane() {
  Mesh m;
  AddQuad(m, 0, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
  m.Changed();
  return m;
}

// Upright in the xy plane and facing -z, towards a camera that looks along +z.
Mesh Mesh::Quad() {
  Mesh m;
  AddQuad(m, 0, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, -1});
  m.Changed();
  return m;
}

// Radius 0.5 and height 1, centred on the origin. Fewer than 3 segments would enclose no volume,
// so 3 is the minimum. Each segment adds 10 vertices and 12 indices.
Mesh Mesh::Cylinder(int segments) {
  Mesh m;
  segments = std::max(3, segments);
  m.SubMeshes.resize(1);
  auto& idx = m.SubMeshes[0];
  const float step = 6.28318530718f / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
    glm::vec3 p0(0.5f * std::sin(a0), 0, 0.5f * std::cos(a0)), p1(0.5f * std::sin(a1), 0, 0.5f * std::cos(a1));
    // Side normals point straight out from the axis and are equal where two segments meet, so the
    // side shades as round.
    glm::vec3 n0 = glm::normalize(p0), n1 = glm::normalize(p1);
    auto base = static_cast<std::uint32_t>(m.Vertices.size());
    glm::vec3 up(0, 0.5f, 0);
    m.Vertices.push_back({p0 - up, n0});
    m.Vertices.push_back({p1 - up, n1});
    m.Vertices.push_back({p1 + up, n1});
    m.Vertices.push_back({p0 + up, n0});
    idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // The caps repeat the rim positions because their normals point up or down. The bottom
    // triangle takes p1 before p0, which turns its winding to face downwards.
    auto cap = static_cast<std::uint32_t>(m.Vertices.size());
    m.Vertices.push_back({up, {0, 1, 0}});
    m.Vertices.push_back({p0 + up, {0, 1, 0}});
    m.Vertices.push_back({p1 + up, {0, 1, 0}});
    m.Vertices.push_back({-up, {0, -1, 0}});
    m.Vertices.push_back({p1 - up, {0, -1, 0}});
    m.Vertices.push_back({p0 - up, {0, -1, 0}});
    idx.insert(idx.end(), {cap, cap + 1, cap + 2, cap + 3, cap + 4, cap + 5});
  }
  m.Changed();
  return m;
}

Mesh* Mesh::Find(const std::string& name) { return AssetStore<Mesh>::Find(name); }

void Mesh::InstallLoader() {
  AssetStore<Mesh>::SetLoader([](const std::string& name) -> std::unique_ptr<Mesh> {
    std::unique_ptr<Mesh> m;
    // Built-in names are matched before the content folder is looked at, so a file called Box.json
    // would not be used.
    if (name == "Box") m = std::make_unique<Mesh>(Box());
    else if (name == "SplitBox") m = std::make_unique<Mesh>(SplitBox());
    else if (name == "Plane") m = std::make_unique<Mesh>(Plane());
    else if (name == "Quad") m = std::make_unique<Mesh>(Quad());
    else if (name == "Cylinder") m = std::make_unique<Mesh>(Cylinder());
    if (m) {
      m->Name = name;
      return m;
    }
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
      return nullptr;
    std::string path = Application::ContentPath("meshes/" + name + ".json");
    auto text = FileSystem::ReadText(path);
    if (!text) {
      Log::Warning("no mesh \"" + name + "\" (" + path + ")");
      return nullptr;
    }
    nlohmann::json j;
    try {
      j = JsonText::Parse(*text, path);
    } catch (const FileError& e) {
      Log::Warning(e.what());
      return nullptr;
    }
    if (!j.is_object() || !j.contains("boxes") || !j["boxes"].is_array()) {
      Log::Warning(path + ": needs an object with a list \"boxes\"");
      return nullptr;
    }
    std::vector<MeshBox> boxes;
    // Accepts exactly three numbers and otherwise returns the default whole: [1, 2] changes
    // nothing, not even x.
    auto vec = [](const nlohmann::json& a, glm::vec3 def) {
      if (!a.is_array() || a.size() != 3) return def;
      for (const auto& x : a)
        if (!x.is_number()) return def;
      return glm::vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
    };
    for (const auto& b : j["boxes"]) {
      // Entries that are not objects are skipped, and the rest of the list still loads.
      if (!b.is_object()) continue;
      MeshBox mb;
      if (b.contains("centre")) mb.Centre = vec(b["centre"], mb.Centre);
      if (b.contains("size")) mb.Size = vec(b["size"], mb.Size);
      // Limits slots to 0 to 15, since AddQuad creates every slot up to the one asked for; 20
      // becomes 15. topSlot may also be -1, which keeps its meaning of "same as slot".
      if (b.contains("slot") && b["slot"].is_number_integer()) mb.Slot = std::clamp(b["slot"].get<int>(), 0, 15);
      if (b.contains("topSlot") && b["topSlot"].is_number_integer())
        mb.TopSlot = std::clamp(b["topSlot"].get<int>(), -1, 15);
      boxes.push_back(mb);
    }
    m = std::make_unique<Mesh>(FromBoxes(boxes));
    m->Name = name;
    return m;
  });
}

// Transforms all eight corners, because after a rotation any of them can be the outermost. The
// result encloses the mesh but may be larger than it needs.
void Mesh::WorldBounds(const glm::mat4& world, glm::vec3& lo, glm::vec3& hi) const {
  for (int c = 0; c < 8; ++c) {
    // The bits of c choose the corner: 5 is binary 101, so maximum x, minimum y and maximum z.
    const glm::vec3 p(c & 1 ? _max.x : _min.x, c & 2 ? _max.y : _min.y, c & 4 ? _max.z : _min.z);
    const glm::vec3 q(world * glm::vec4(p, 1.0f));
    // The first corner sets both results, so the values passed in lo and hi do not matter.
    lo = c ? glm::min(lo, q) : q;
    hi = c ? glm::max(hi, q) : q;
  }
}

}  // namespace qr
