/*
 * Draws the scene with OpenGL from lists of registered renderers, groups and particle effects. The
 * frame hook leads through DrawCurrent to Draw, which culls, gathers instances into batches and
 * uploads them together, then draws shadow map, opaque groups, opaque batches, world layers,
 * blended batches, gizmos and screen overlays, in that order. The GL objects sit in shared state
 * owned by a single context: InitGpu builds it on demand and ReleaseGpu frees it. Mesh and group
 * buffers are filled when first drawn, and a version number shows when they are stale. Batches
 * outlive the frame so that their storage is reused.
 */
#include "platform/render/RenderSystem.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>

#include "platform/render/Gl.hpp"
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/GraphicsContext.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSettings.hpp"
#include "platform/render/ShaderProgram.hpp"
#include "platform/render/Sprite.hpp"

namespace qr {

namespace {

// ---------------------------------------------------------------- registries

std::vector<Renderer*> g_renderers;
// Order matters only for timing here: Draw uses the position in this list to stagger the move
// checks of culled groups.
std::vector<RenderGroup*> g_groups;
std::vector<ParticleEffect*> g_particles;
// Exactly one of Screen and World is set, and the other is null; Draw picks the pass by testing
// which one is there.
struct Layer {
  int Id;
  int Order;
  RenderSystem::OverlayFn Screen;
  RenderSystem::WorldLayerFn World;
};
std::vector<Layer> g_layers;
// Run at the start of each ReleaseGpu and kept afterwards, so a callback must cope with being
// called more than once.
std::vector<std::function<void()>> g_releases;
int g_nextLayer = 1;
// -1 while no hook is installed; Install and Uninstall test the sign.
Engine::HookId g_hook = -1;

// Removes in constant time by moving the last entry into the gap, so order is not kept. The moved
// entry's owner still holds its old index: removing index 1 of {a, b, c} leaves {a, c}, while c
// still believes it sits at 2.
template <class T>
void SwapRemove(std::vector<T*>& list, T* item, int index) {
  // The index is used only if that slot really holds the item; otherwise the list is searched, and
  // an item that is not in the list leaves it unchanged.
  if (index < 0 || index >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(index)] != item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    index = static_cast<int>(it - list.begin());
  }
  // Also right when the item is itself the last one: it is assigned to itself and then popped.
  list[static_cast<std::size_t>(index)] = list.back();
  list.pop_back();
}

// ---------------------------------------------------------------- shaders

// Light and fog are worked out per vertex: faces are flat and the light is directional, so
// this is exact for lighting, and it keeps the per-pixel work (the cost on software GL) to a
// copy, or one shadow look-up when shadows are on (SHADOWS defined).
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSlot;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
layout(location = 7) in vec4 aColour0;
layout(location = 8) in vec4 aColour1;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec2 uFogRange;
uniform int uLit;
uniform int uFog;
out vec4 vBase;     // ambient part (or the whole colour when unlit), alpha
out vec3 vDiffuse;  // the light's part, which shadows take away
out float vFog;
out vec4 vLight;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec4 colour = aSlot > 0.5 ? aColour1 : aColour0;
  if (uLit == 1) {
    float d = max(dot(normalize(mat3(m) * aNormal), uToLight), 0.0);
    vBase = vec4(colour.rgb * uAmbient, colour.a);
    vDiffuse = colour.rgb * uLightColour * d;
  } else {
    vBase = colour;
    vDiffuse = vec3(0.0);
  }
  vFog = uFog == 1 ? clamp((length(w.xyz - uCamPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0) : 0.0;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec4 vBase;
in vec3 vDiffuse;
in float vFog;
in vec4 vLight;
uniform vec3 uFogColour;
#ifdef SHADOWS
uniform sampler2DShadow uShadowMap;
#endif
layout(location = 0) out vec4 oColour;
void main() {
  float s = 1.0;
#ifdef SHADOWS
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
    s = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
#endif
  oColour = vec4(mix(vBase.rgb + vDiffuse * s, uFogColour, vFog), vBase.a);
}
)";

// Uses the same attribute locations as the mesh shader for position and placement, so BindMesh,
// BindInstances and BindGroup serve the shadow pass unchanged.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0); }
)";

// The colour goes nowhere, since the shadow framebuffer has no colour attachment; what counts is
// the depth that the GL writes by itself.
const char* kDepthFs = R"(
layout(location = 0) out vec4 oColour;
void main() { oColour = vec4(1.0); }
)";

// Location 1 is a colour here but a normal in the mesh shader, so DrawGizmos has to set that
// attribute up anew.
const char* kLineVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
uniform mat4 uViewProj;
out vec4 vColour;
void main() { vColour = aColour; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";

const char* kLineFs = R"(
in vec4 vColour;
layout(location = 0) out vec4 oColour;
void main() { oColour = vColour; }
)";

// ---------------------------------------------------------------- GPU state

struct MeshGpu {
  GLuint Vbo = 0, Ibo = 0;
  // A value that a real version is not expected to reach, so the first comparison in Upload fails
  // and the mesh is uploaded.
  std::uint64_t Version = ~0ull;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Ranges;  // first index, count per slot
  std::uint32_t IndexCount = 0;
};

// Written to the instance buffer byte for byte. Colour0 and Colour1 belong to mesh slots 0 and 1;
// where a single slot is drawn both hold the same colour, so the vertex's slot number makes no
// difference.
struct Instance {
  glm::mat4 Model;
  glm::vec4 Colour0;
  glm::vec4 Colour1;
};
// 16 floats of matrix and 4 for each colour, 96 bytes without padding. BindInstances relies on
// this for its fixed offsets of 64 and 80.
static_assert(sizeof(Instance) == 24 * sizeof(float), "instance layout");

// What must be equal for instances to share one draw call. Lit is a uniform, and the blending and
// shadow passes take or skip whole batches, so these flags have to be part of the key.
struct BatchKey {
  const Mesh* MeshPtr;
  int Slot;  // -1: every slot in one draw (colours per slot 0/1)
  bool Lit;
  bool Transparent;
  bool Shadows;
  bool operator==(const BatchKey&) const = default;
};
// Slot + 1 turns the "every slot" value -1 into 0 before the cast to unsigned. Different keys may
// share a hash; the map then tells them apart with operator==.
struct BatchKeyHash {
  std::size_t operator()(const BatchKey& k) const {
    return std::hash<const void*>()(k.MeshPtr) ^ (static_cast<std::size_t>(k.Slot + 1) * 31) ^ (k.Lit ? 7 : 0) ^
           (k.Transparent ? 101 : 0) ^ (k.Shadows ? 1009 : 0);
  }
};
struct Batch {
  BatchKey Key;
  std::vector<Instance> Items;
  // Set anew by Draw each frame once gathering is done, and used by DrawBatch to find this batch's
  // instances.
  std::size_t Offset = 0;  // first instance in the shared buffer
  float Depth = 0.0f;      // mean view depth, for blending order
};

// The GL names in here mean something only in Owner's context, so they must be used and deleted
// while that one is current. Failed remembers that the shader warning was already logged.
struct Gpu {
  bool Ready = false;
  bool Failed = false;
  bool Es = false;
  GraphicsContext* Owner = nullptr;
  ShaderProgram Mesh, MeshShadowed, Depth, Lines;
  GLuint Vao = 0, InstanceVbo = 0, LineVbo = 0;
  std::size_t InstanceCapacity = 0;
  std::unordered_map<const qr::Mesh*, MeshGpu> Meshes;
  GLuint ShadowFbo = 0, ShadowTex = 0;
  int ShadowSize = 0;
};
Gpu g_gpu;

// What the GL holds for one group. BindGroup creates the entry; it goes when the group is
// unregistered, has been idle too long, or the whole GL state is released.
struct GroupGpu {
  GLuint Vbo = 0;
  std::uint64_t Version = ~0ull;
  std::int64_t LastDrawn = 0;  // drawn frame that last bound it
};
// The GL keeps its own copy of every merged mesh it holds; a group out of view this many
// drawn frames gives its buffer back and uploads again when seen (a course is driven
// one way, so most never are).
constexpr std::int64_t kGroupBufferIdleFrames = 120;
std::int64_t g_drawFrame = 0;
// Keyed by address, so an entry has to go with its group: a later group at the same address could
// otherwise match the old Version and be drawn with the wrong buffer.
std::unordered_map<const RenderGroup*, GroupGpu> g_groupGpu;
std::vector<GLuint> g_deadBuffers;  // of groups gone while no context was current
static_assert(sizeof(RenderGroup::Vertex) == 20, "merged vertex layout");

// A group that was never bound has no entry, and one without a buffer has nothing to delete; both
// are fine here.
void ForgetGroupGpu(const RenderGroup* g) {
  auto it = g_groupGpu.find(g);
  if (it == g_groupGpu.end()) return;
  if (it->second.Vbo) {
    // At once while the context that made it is current: a level's groups go before the
    // next level's are built, and their buffers with them.
    if (g_gpu.Ready && GraphicsContext::Current() == g_gpu.Owner) glDeleteBuffers(1, &it->second.Vbo);
    else g_deadBuffers.push_back(it->second.Vbo);
  }
  g_groupGpu.erase(it);
}

// Binds a group's merged mesh; the per-instance inputs become constants (identity placement).
// Once uploaded, the group's own copy of the vertices goes.
void BindGroup(RenderGroup& g) {
  // Creates the entry on the first call. Its Version then differs from the group's, which forces
  // the upload below.
  GroupGpu& gpu = g_groupGpu[&g];
  gpu.LastDrawn = g_drawFrame;
  if (!gpu.Vbo) glGenBuffers(1, &gpu.Vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.Vbo);
  if (gpu.Version != g.Version()) {
    // Must come before the reads of Merged and Version: the vertices may have been dropped, and a
    // stale group rebuilds here, which changes its version.
    g.RestoreMerged(g_drawFrame);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.Merged().size() * sizeof(RenderGroup::Vertex)),
                 g.Merged().data(), GL_STATIC_DRAW);
    // Read after the restore, so that the version stored is the one of the vertices just uploaded.
    // Storing the earlier one would cause another upload on the next bind.
    gpu.Version = g.Version();
    g.DropMerged();
  }
  const GLsizei stride = sizeof(RenderGroup::Vertex);
  glEnableVertexAttribArray(0);
  // Divisors stay in the vertex array object, and BindInstances sets attribute 7 to advance once
  // per instance; without the reset further down the whole group would take its first vertex's
  // colour.
  glVertexAttribDivisor(0, 0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(RenderGroup::Vertex, Position)));
  glEnableVertexAttribArray(1);
  glVertexAttribDivisor(1, 0);
  // Three of the four signed bytes are read and scaled back to about -1..1, so 127 becomes 1.0.
  // The shader normalises the result anyway.
  glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(RenderGroup::Vertex, Normal)));
  glEnableVertexAttribArray(7);
  glVertexAttribDivisor(7, 0);
  glVertexAttribPointer(7, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(RenderGroup::Vertex, Colour)));
  // Merged vertices have no slot. A constant 0 makes the shader pick aColour0, which is attribute
  // 7, the vertex colour.
  glDisableVertexAttribArray(2);
  glVertexAttrib1f(2, 0.0f);
  // With their arrays off, attributes 3 to 6 take these constants: the four columns of the
  // identity matrix. Merged vertices are in world space already, so the shader must not move them.
  for (GLuint i = 0; i < 4; ++i) {
    glDisableVertexAttribArray(3 + i);
    glVertexAttrib4f(3 + i, i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, i == 3 ? 1.0f : 0.0f);
  }
  // Left on, it would still point into the instance buffer; its value is not chosen while the slot
  // is 0.
  glDisableVertexAttribArray(8);
}

// Position of each key's batch in g_batches. Whatever reorders or shortens that vector has to
// rebuild this map too, as the end of Draw does.
std::unordered_map<BatchKey, std::size_t, BatchKeyHash> g_batchIndex;
std::vector<Batch> g_batches;
std::size_t g_batchCount = 0;

// Makes the GL state ready for the current context and returns false if it cannot. It is cheap
// when nothing changed, as Draw calls it each frame.
bool InitGpu() {
  GraphicsContext* ctx = GraphicsContext::Current();
  if (g_gpu.Ready && g_gpu.Owner == ctx) return true;
  if (!ctx) return false;
  // The old context has to be current for its objects to be deleted, and the new one is bound
  // again before the shaders are built in it.
  if (g_gpu.Ready) {
    // Drawing moved to another context: free the objects in the one that made them.
    g_gpu.Owner->Bind();
    RenderSystem::ReleaseGpu();
    ctx->Bind();
  }
  g_gpu.Es = ctx->IsEs();
  std::string err;
  // Stops at the first shader that fails and leaves Ready false, so the next Draw tries again. The
  // warning is logged for the first failure only.
  if (!g_gpu.Mesh.Build(kMeshVs, kMeshFs, g_gpu.Es, &err) ||
      !g_gpu.MeshShadowed.Build(kMeshVs, std::string("#define SHADOWS 1\n") + kMeshFs, g_gpu.Es, &err) ||
      !g_gpu.Depth.Build(kDepthVs, kDepthFs, g_gpu.Es, &err) ||
      !g_gpu.Lines.Build(kLineVs, kLineFs, g_gpu.Es, &err)) {
    if (!g_gpu.Failed) Log::Warning("renderer: " + err);
    g_gpu.Failed = true;
    return false;
  }
  glGenVertexArrays(1, &g_gpu.Vao);
  glGenBuffers(1, &g_gpu.InstanceVbo);
  glGenBuffers(1, &g_gpu.LineVbo);
  g_gpu.Owner = ctx;
  g_gpu.Ready = true;
  return true;
}

// Brings a mesh's vertex and index buffers up to date and returns its entry; an unchanged version
// returns at once. The reference stays valid when other meshes are added, because an unordered_map
// does not move its elements.
MeshGpu& Upload(const qr::Mesh& m) {
  MeshGpu& g = g_gpu.Meshes[&m];
  if (g.Version == m.Version()) return g;
  if (!g.Vbo) glGenBuffers(1, &g.Vbo);
  if (!g.Ibo) glGenBuffers(1, &g.Ibo);
  // Vertices carry their slot so a two-slot mesh draws in one call.
  std::vector<float> v(m.Vertices.size() * 7);
  // Vertices that no slot uses keep 0, and one used by several slots ends with the highest of
  // them.
  std::vector<float> slotOf(m.Vertices.size(), 0.0f);
  for (std::size_t s = 0; s < m.SubMeshes.size(); ++s)
    for (std::uint32_t i : m.SubMeshes[s]) slotOf[i] = static_cast<float>(s);
  for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
    const auto& x = m.Vertices[i];
    // Seven floats per vertex, 28 bytes: position, normal, slot. BindMesh uses the same stride and
    // offsets.
    float* o = &v[i * 7];
    o[0] = x.Position.x, o[1] = x.Position.y, o[2] = x.Position.z;
    o[3] = x.Normal.x, o[4] = x.Normal.y, o[5] = x.Normal.z;
    o[6] = slotOf[i];
  }
  std::vector<std::uint32_t> idx;
  // All slots go into one index buffer, one after the other. Slots with 36 and 12 indices give the
  // ranges {0, 36} and {36, 12} and an IndexCount of 48, so one slot or the whole mesh can be
  // drawn from the same buffer.
  g.Ranges.clear();
  for (const auto& sub : m.SubMeshes) {
    g.Ranges.push_back({static_cast<std::uint32_t>(idx.size()), static_cast<std::uint32_t>(sub.size())});
    idx.insert(idx.end(), sub.begin(), sub.end());
  }
  g.IndexCount = static_cast<std::uint32_t>(idx.size());
  glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
               GL_STATIC_DRAW);
  // Stored after the upload, so that the next call with the same version skips the work.
  g.Version = m.Version();
  return g;
}

// Draws the runs of a group's merged mesh that can face the camera, joining neighbours
// into one call; adds the triangles drawn to `triangles`.
int DrawGroupRuns(const RenderGroup& g, bool lit, const glm::vec3& eye, int& triangles) {
  int calls = 0;
  std::size_t first = 0, count = 0;
  // Draws the runs joined so far. Setting count to 0 marks that no run is open, which makes a
  // second flush harmless.
  auto flush = [&] {
    if (!count) return;
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    triangles += static_cast<int>(count / 3);
    ++calls;
    count = 0;
  };
  for (bool cast : {true, false})
    for (int f = 0; f < RenderGroup::FacingCount; ++f) {
      const RenderGroup::Range& r = g.Run(lit, cast, f);
      // An empty run does not break the join, as its neighbours may still touch in the buffer.
      if (!r.Count) continue;
      // A hidden run ends the open one, since drawing across it would include its triangles.
      if (!g.FacingVisibleFrom(f, eye)) {
        flush();
        continue;
      }
      // Visible runs {0, 300} and {300, 150} become one call of 450 corners, or 150 triangles; a
      // run starting at 600 would then begin a new call.
      if (count && first + count == r.First) {
        count += r.Count;
      } else {
        flush();
        first = r.First;
        count = r.Count;
      }
    }
  flush();
  return calls;
}

// ---------------------------------------------------------------- gathering

struct Frustum {
  glm::vec4 Planes[6];
  // Takes the six planes out of a view-projection matrix by adding and subtracting its rows, which
  // are columns after the transpose. Normals point into the frustum, so a negative distance means
  // outside.
  void From(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    Planes[0] = t[3] + t[0];
    Planes[1] = t[3] - t[0];
    Planes[2] = t[3] + t[1];
    Planes[3] = t[3] - t[1];
    Planes[4] = t[3] + t[2];
    Planes[5] = t[3] - t[2];
    // Scaled to unit normals so that the distances come out in world units, which Sphere needs to
    // compare them with a radius.
    for (auto& p : Planes) p /= glm::length(glm::vec3(p));
  }
  bool Box(const glm::vec3& lo, const glm::vec3& hi) const {
    for (const auto& p : Planes) {
      // Tests the corner lying farthest along the plane's normal: if even that one is outside, the
      // whole box is. A box near an edge of the frustum can pass though it is out of view, which
      // costs a draw but loses nothing.
      glm::vec3 far(p.x > 0 ? hi.x : lo.x, p.y > 0 ? hi.y : lo.y, p.z > 0 ? hi.z : lo.z);
      if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
    }
    return true;
  }
  bool Sphere(const glm::vec3& c, float r) const {
    for (const auto& p : Planes)
      if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Finds or creates the batch for a key. The reference holds only until the next call, since adding
// a batch may move the vector's contents.
Batch& BatchFor(const BatchKey& key) {
  auto it = g_batchIndex.find(key);
  if (it != g_batchIndex.end()) {
    Batch& b = g_batches[it->second];
    if (b.Items.empty() && it->second >= g_batchCount) {
      // kept from an earlier frame; reuse its storage
    }
    return b;
  }
  // Taken before the push, when the size is the index the new batch is about to get.
  g_batchIndex.emplace(key, g_batches.size());
  g_batches.push_back(Batch{key, {}, 0, 0.0f});
  return g_batches.back();
}

// Magenta, used for a slot that has no material, so that it stands out.
const glm::vec4 kMissing(1.0f, 0.0f, 1.0f, 1.0f);

// Adds one instance per draw the mesh needs. A null cull skips the frustum test; Draw passes null
// for loose members of a group that was itself found in view.
void AddMesh(MeshRenderer& r, const Frustum* cull) {
  Mesh* mesh = r.GetMesh();
  if (!mesh || mesh->SubMeshes.empty()) return;
  const glm::mat4& world = r.GetNode().LocalToWorld();
  if (cull) {
    // The mesh's bounding box becomes a sphere, which needs no care for rotation. The longest
    // matrix column gives the scale: a unit box has a half diagonal of 0.87, so scaled by (1, 3,
    // 1) it is tested with radius 2.6, which covers uneven scaling too.
    glm::vec3 c = glm::vec3(world * glm::vec4((mesh->BoundsMin() + mesh->BoundsMax()) * 0.5f, 1.0f));
    glm::vec3 half = (mesh->BoundsMax() - mesh->BoundsMin()) * 0.5f;
    float scale = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2]))});
    if (!cull->Sphere(c, glm::length(half) * scale)) return;
  }
  std::size_t slots = mesh->SubMeshCount();
  // A mesh with more slots than the renderer has materials repeats the last one: with two
  // materials, slots 2 and up use material 1.
  auto mat = [&](std::size_t i) -> const Material* {
    std::size_t n = r.MaterialCount();
    if (n == 0) return nullptr;
    return r.GetMaterial(std::min(i, n - 1));
  };
  const Material* m0 = mat(0);
  const Material* m1 = slots > 1 ? mat(1) : m0;
  // A missing material counts as lit and opaque.
  bool lit0 = m0 ? m0->Lit : true, lit1 = m1 ? m1->Lit : true;
  bool tr0 = m0 && m0->Blended();
  bool tr1 = m1 && m1->Blended();
  // Up to two slots fit in one draw, as an instance carries two colours and the vertex picks one
  // by its slot. Lighting and blending apply to a whole draw, so both slots must agree on them.
  if (slots <= 2 && lit0 == lit1 && tr0 == tr1) {
    // Blended surfaces cast no shadow, whatever the renderer says.
    Batch& b = BatchFor({mesh, -1, lit0, tr0, r.CastShadows() && !tr0});
    b.Items.push_back({world, m0 ? m0->Colour : kMissing, m1 ? m1->Colour : kMissing});
    return;
  }
  // Otherwise each slot goes into a batch of its own, and both colours are equal because slot
  // numbers above 1 say nothing to the shader.
  for (std::size_t s = 0; s < slots; ++s) {
    const Material* m = mat(s);
    bool tr = m && m->Blended();
    glm::vec4 c = m ? m->Colour : kMissing;
    Batch& b = BatchFor({mesh, static_cast<int>(s), m ? m->Lit : true, tr, r.CastShadows() && !tr});
    b.Items.push_back({world, c, c});
  }
}

// Draws a sprite as an unlit plane scaled to its size. It is looked up again on later calls as
// long as it was not found.
void AddSprite(Sprite& s, const Frustum& cull) {
  static Mesh* plane = Mesh::Find("Plane");
  if (!plane) plane = Mesh::Find("Plane");
  if (!plane) return;
  glm::mat4 world = s.GetNode().LocalToWorld() * glm::scale(glm::mat4(1.0f), glm::vec3(s.Size().x, 1.0f, s.Size().y));
  glm::vec3 c(world[3]);
  // For a plane one unit across, half the diagonal of a square is 0.71 of its side, so 0.75 of the
  // longer side encloses the sprite with a little to spare.
  float r = 0.75f * std::max(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[2])));
  if (!cull.Sphere(c, r)) return;
  glm::vec4 colour = s.Colour();
  // The first material tints the sprite, alpha included, which is why the transparency tests come
  // after this.
  if (s.MaterialCount() > 0 && s.GetMaterial(0)) colour *= s.GetMaterial(0)->Colour;
  if (colour.a <= 0.0f) return;
  bool tr = colour.a < 1.0f;
  Batch& b = BatchFor({plane, -1, false, tr, false});
  // Lifted a hair so ground sprites do not fight with the ground they lie on.
  world[3] += glm::vec4(0.0f, 0.002f, 0.0f, 0.0f);
  b.Items.push_back({world, colour, colour});
}

// Adds each visible particle as an unlit instance without a frustum test or shadow. Quads take the
// camera's rotation, so they face it.
void AddParticles(ParticleEffect& e, const glm::quat& camRot) {
  static Mesh* box = nullptr;
  static Mesh* quad = nullptr;
  // Kept once found; until then each call asks again, and particles of that shape are left out.
  if (!box) box = Mesh::Find("Box");
  if (!quad) quad = Mesh::Find("Quad");
  bool isQuad = e.ParticleShape == ParticleEffect::Shape::Quad;
  Mesh* mesh = isQuad ? quad : box;
  if (!mesh) return;
  for (const auto& p : e.Particles()) {
    float size = e.SizeAt(p);
    if (size <= 0.0f) continue;
    glm::vec4 c = e.ColourAt(p);
    if (c.a <= 0.0f) continue;
    // Spin serves both as the starting angle and as the turn per unit of age, in degrees: 90 gives
    // 90 at age 0 and 180 at age 1.
    glm::quat rot = isQuad ? camRot : glm::quat(glm::radians(p.Spin + p.Spin * p.Age));
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p.Position) * glm::mat4_cast(rot) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(size));
    // Opaque and fading particles of one effect land in different batches, so those with full
    // alpha still write depth.
    bool tr = c.a < 1.0f;
    Batch& b = BatchFor({mesh, -1, false, tr, false});
    b.Items.push_back({m, c, c});
  }
}

void BindInstances(std::size_t firstInstance) {
  glBindBuffer(GL_ARRAY_BUFFER, g_gpu.InstanceVbo);
  // ES 3.0 has no base instance: re-point the per-instance attributes at the batch.
  const GLsizei stride = sizeof(Instance);
  // The third batch after ones of 10 and 5 instances starts at instance 15, byte 1440; its matrix
  // columns lie at 1440, 1456, 1472 and 1488 and its colours at 1504 and 1520.
  auto base = firstInstance * sizeof(Instance);
  for (int i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(static_cast<GLuint>(3 + i));
    glVertexAttribPointer(static_cast<GLuint>(3 + i), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + static_cast<std::size_t>(i) * 16));
    // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
    glVertexAttribDivisor(static_cast<GLuint>(3 + i), 1);
  }
  for (int i = 0; i < 2; ++i) {
    glEnableVertexAttribArray(static_cast<GLuint>(7 + i));
    glVertexAttribPointer(static_cast<GLuint>(7 + i), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + 64 + static_cast<std::size_t>(i) * 16));
    glVertexAttribDivisor(static_cast<GLuint>(7 + i), 1);
  }
}

// Points attributes 0 to 2 at the mesh. Their divisors are left at 0, as these advance per vertex.
void BindMesh(const MeshGpu& g) {
  glBindBuffer(GL_ARRAY_BUFFER, g.Vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(6 * sizeof(float)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.Ibo);
}

// Draws one batch and returns the number of draw calls, 0 or 1, for the statistics. Draw must have
// set the offsets and filled the instance buffer first.
int DrawBatch(const Batch& b) {
  if (b.Items.empty()) return 0;
  MeshGpu& g = Upload(*b.Key.MeshPtr);
  BindMesh(g);
  BindInstances(b.Offset);
  std::uint32_t first = 0, count = g.IndexCount;
  if (b.Key.Slot >= 0) {
    // The ranges follow the mesh as it is now, so a slot it no longer has draws nothing instead of
    // reading past the list.
    if (static_cast<std::size_t>(b.Key.Slot) >= g.Ranges.size()) return 0;
    first = g.Ranges[static_cast<std::size_t>(b.Key.Slot)].first;
    count = g.Ranges[static_cast<std::size_t>(b.Key.Slot)].second;
  }
  if (count == 0) return 0;
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)),
                          static_cast<GLsizei>(b.Items.size()));
  return 1;
}

// Creates the shadow texture and framebuffer, or gives the texture new storage when the size
// setting changes. It may return with the shadow framebuffer bound or not, so the caller binds
// what it needs.
void EnsureShadowMap(int size) {
  if (g_gpu.ShadowTex && g_gpu.ShadowSize == size) return;
  if (!g_gpu.ShadowTex) glGenTextures(1, &g_gpu.ShadowTex);
  // Unit 1 is the shadow map's own; unit 0 is made active again at the end, for code that binds
  // its textures there.
  glActiveTexture(GL_TEXTURE1);
  if (!g_gpu.ShadowFbo) glGenFramebuffers(1, &g_gpu.ShadowFbo);
  glBindTexture(GL_TEXTURE_2D, g_gpu.ShadowTex);
  // 16 bits: the light's depth range is short and the compare bias is about a hundred
  // steps of it, so shadows come out the same as with 24 bits in half the memory.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes a look-up return the result of a depth comparison, as sampler2DShadow expects. With
  // linear filtering neighbouring results are blended, which softens the edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, g_gpu.ShadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g_gpu.ShadowTex, 0);
  // The framebuffer holds depth alone, so colour writes and reads are turned off.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glActiveTexture(GL_TEXTURE0);
  g_gpu.ShadowSize = size;
}

// Turns the gizmo items into world-space lines and triangles of seven floats per vertex, position
// then colour, and draws them with the depth test as it stands.
void DrawGizmos(const glm::mat4& viewProj) {
  const auto& items = Gizmos::Items();
  if (items.empty()) return;
  std::vector<float> lines, tris;
  auto put = [](std::vector<float>& out, const glm::vec3& p, const glm::vec4& c) {
    out.insert(out.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
  };
  for (const auto& it : items) {
    auto P = [&](const glm::vec3& p) { return glm::vec3(it.Matrix * glm::vec4(p, 1.0f)); };
    if (it.Type == GizmoItem::Kind::Line) {
      put(lines, P(it.A), it.Colour);
      put(lines, P(it.B), it.Colour);
      continue;
    }
    glm::vec3 h = it.B * 0.5f;
    glm::vec3 corner[8];
    // The bits of i choose the side on each axis, x then y then z: corner 5 is binary 101, so +x,
    // -y, +z.
    for (int i = 0; i < 8; ++i)
      corner[i] = P(it.A + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
    if (it.Type == GizmoItem::Kind::WireBox) {
      // Each edge joins two corners whose numbers differ in one bit: first the four along x, then
      // y, then z.
      static const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
      for (const auto& ed : e) {
        put(lines, corner[ed[0]], it.Colour);
        put(lines, corner[ed[1]], it.Colour);
      }
    } else {
      // Each face lists its corners around the rim, so the triangles 0-1-2 and 0-2-3 fill it.
      // Winding does not matter, as face culling is off for gizmos.
      static const int f[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
      for (const auto& q : f) {
        for (int k : {0, 1, 2, 0, 2, 3}) put(tris, corner[q[k]], it.Colour);
      }
    }
  }
  g_gpu.Lines.Use();
  glUniformMatrix4fv(g_gpu.Lines.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glBindBuffer(GL_ARRAY_BUFFER, g_gpu.LineVbo);
  // These may still be on from the batches and point into other buffers, and the line shader reads
  // only attributes 0 and 1.
  for (int i = 2; i <= 8; ++i) glDisableVertexAttribArray(static_cast<GLuint>(i));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Gizmos leave the depth buffer alone, so a see-through face does not hide lines or faces drawn
  // after it.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  auto draw = [](const std::vector<float>& data, GLenum mode) {
    if (data.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribDivisor(1, 0);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glDrawArrays(mode, 0, static_cast<GLsizei>(data.size() / 7));
  };
  // Both calls reuse one buffer with new contents, and lines come last so that they stay visible
  // over the faces.
  draw(tris, GL_TRIANGLES);
  draw(lines, GL_LINES);
  glDepthMask(GL_TRUE);
}

}  // namespace

// ---------------------------------------------------------------- public

int RenderSystem::Register(Renderer* r) {
  g_renderers.push_back(r);
  return static_cast<int>(g_renderers.size()) - 1;
}
// Indices only speed up removal; a stale one falls back to a search.
void RenderSystem::Unregister(Renderer* r, int index) { SwapRemove(g_renderers, r, index); }
int RenderSystem::RegisterGroup(RenderGroup* g) {
  g_groups.push_back(g);
  return static_cast<int>(g_groups.size()) - 1;
}
void RenderSystem::UnregisterGroup(RenderGroup* g, int index) {
  SwapRemove(g_groups, g, index);
  // Must happen while the address is still the group's own; see g_groupGpu.
  ForgetGroupGpu(g);
}
int RenderSystem::RegisterParticles(ParticleEffect* p) {
  g_particles.push_back(p);
  return static_cast<int>(g_particles.size()) - 1;
}
void RenderSystem::UnregisterParticles(ParticleEffect* p, int index) { SwapRemove(g_particles, p, index); }
std::size_t RenderSystem::RendererCount() {
  // Members of a group are held by the group and not listed here, so they are added to the count.
  std::size_t n = g_renderers.size();
  for (RenderGroup* g : g_groups) n += g->Members().size();
  return n;
}

int RenderSystem::AddOverlay(OverlayFn fn, int order) {
  g_layers.push_back({g_nextLayer, order, std::move(fn), nullptr});
  // Stable, so overlays of equal order keep the order in which they were added. Lower orders draw
  // first and lie beneath higher ones.
  std::stable_sort(g_layers.begin(), g_layers.end(), [](const Layer& a, const Layer& b) { return a.Order < b.Order; });
  return g_nextLayer++;
}

int RenderSystem::AddWorldLayer(WorldLayerFn fn) {
  // No sort is needed: world layers share order 0 and so stay in the order they were added, and
  // one standing between overlays is simply skipped in the screen pass.
  g_layers.push_back({g_nextLayer, 0, nullptr, std::move(fn)});
  return g_nextLayer++;
}

void RenderSystem::RemoveOverlay(int id) {
  g_layers.erase(std::remove_if(g_layers.begin(), g_layers.end(), [id](const Layer& o) { return o.Id == id; }),
                 g_layers.end());
}

void RenderSystem::AddGpuRelease(std::function<void()> fn) { g_releases.push_back(std::move(fn)); }

void RenderSystem::Install() {
  // A second call does nothing, so the scene is not drawn twice in a frame.
  if (g_hook >= 0) return;
  g_hook = Engine::AddHook(FrameStage::Draw, [] {
    if (_drawing) DrawCurrent();
  });
}

void RenderSystem::Uninstall() {
  if (g_hook < 0) return;
  Engine::RemoveHook(g_hook);
  g_hook = -1;
}

void RenderSystem::DrawCurrent() {
  GraphicsContext* ctx = GraphicsContext::Current();
  if (!ctx) return;
  ctx->Bind();
  Draw(ctx->Width(), ctx->Height());
}

std::size_t RenderSystem::GroupBufferCount() {
  // Includes buffers waiting for deletion, since the GL still holds those.
  std::size_t n = g_deadBuffers.size();
  for (const auto& [group, gpu] : g_groupGpu)
    if (gpu.Vbo) ++n;
  return n;
}

GraphicsContext* RenderSystem::GpuOwner() { return g_gpu.Ready ? g_gpu.Owner : nullptr; }

// Frees everything made in the owner's context, which must be current. Afterwards the state is as
// at the start, and the next Draw builds it again; meshes and groups upload again because their
// entries are gone.
void RenderSystem::ReleaseGpu() {
  // These run even when no state was built here, and before it is torn down.
  for (auto& fn : g_releases) fn();
  if (!g_gpu.Ready) return;
  for (auto& [mesh, g] : g_gpu.Meshes) {
    glDeleteBuffers(1, &g.Vbo);
    glDeleteBuffers(1, &g.Ibo);
  }
  g_gpu.Meshes.clear();
  // Joined with the buffers already waiting so that one call deletes them together; the GL ignores
  // names that are 0.
  for (auto& [group, gpu] : g_groupGpu) g_deadBuffers.push_back(gpu.Vbo);
  g_groupGpu.clear();
  if (!g_deadBuffers.empty()) glDeleteBuffers(static_cast<GLsizei>(g_deadBuffers.size()), g_deadBuffers.data());
  g_deadBuffers.clear();
  glDeleteBuffers(1, &g_gpu.InstanceVbo);
  glDeleteBuffers(1, &g_gpu.LineVbo);
  glDeleteVertexArrays(1, &g_gpu.Vao);
  if (g_gpu.ShadowTex) glDeleteTextures(1, &g_gpu.ShadowTex);
  if (g_gpu.ShadowFbo) glDeleteFramebuffers(1, &g_gpu.ShadowFbo);
  g_gpu.Mesh.Release();
  g_gpu.MeshShadowed.Release();
  g_gpu.Depth.Release();
  g_gpu.Lines.Release();
  g_gpu.Vao = g_gpu.InstanceVbo = g_gpu.LineVbo = g_gpu.ShadowFbo = g_gpu.ShadowTex = 0;
  g_gpu.ShadowSize = 0;
  g_gpu.InstanceCapacity = 0;
  g_gpu.Owner = nullptr;
  g_gpu.Ready = false;
  // Lets a failure in the next context be logged again.
  g_gpu.Failed = false;
}

void RenderSystem::Draw(int width, int height) {
  // Reset before the early return, so a frame that draws nothing reports zeros.
  _stats = FrameStats();
  if (width <= 0 || height <= 0 || !InitGpu()) return;
  // Buffers given up since the last frame are deleted here, where the owning context is known to
  // be current.
  if (!g_deadBuffers.empty()) {
    glDeleteBuffers(static_cast<GLsizei>(g_deadBuffers.size()), g_deadBuffers.data());
    g_deadBuffers.clear();
  }
  const RenderSettings& rs = RenderSettings::Current();
  GLint target = 0;
  // The caller may have bound a framebuffer of its own; the shadow pass returns to this one and
  // not to 0.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  glViewport(0, 0, width, height);
  glBindVertexArray(g_gpu.Vao);

  Camera* cam = Camera::Main();
  glm::vec4 clear = cam ? cam->ClearColour : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  // glClear leaves depth untouched while depth writes are off, so they are switched on first.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Without a camera the target is cleared to black and the overlays are still drawn.
  if (cam) {
    glm::mat4 view = cam->ViewMatrix();
    glm::mat4 proj = cam->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
    glm::mat4 viewProj = proj * view;
    Frustum frustum;
    frustum.From(viewProj);
    glm::vec3 camPos = cam->GetNode().Position();
    glm::vec3 camFwd = cam->GetNode().Forward();

    // Gather instances into batches (storage kept between frames).
    for (auto& b : g_batches) {
      // Items still holds last frame's instances here. A capacity of 4096 that held 1000 is given
      // back, as 4000 is less than 4096; one that held 1024 is kept.
      if (b.Items.capacity() > 1024 && b.Items.size() * 4 < b.Items.capacity()) std::vector<Instance>().swap(b.Items);
      else b.Items.clear();
    }
    for (Renderer* r : g_renderers) {
      if (auto* m = dynamic_cast<MeshRenderer*>(r)) AddMesh(*m, &frustum);
      else if (auto* s = dynamic_cast<Sprite*>(r)) AddSprite(*s, frustum);
    }
    const std::int64_t frame = ++_drawCount;
    g_drawFrame = frame;
    // Buffers are looked over every 120th frame, so one lives between 120 and 239 frames after its
    // last use: last drawn at frame 121 it passes at 240, with 119 idle frames, and goes at 360.
    if (frame % kGroupBufferIdleFrames == 0) {
      for (auto it = g_groupGpu.begin(); it != g_groupGpu.end();) {
        if (frame - it->second.LastDrawn < kGroupBufferIdleFrames) { ++it; continue; }
        if (it->second.Vbo) g_deadBuffers.push_back(it->second.Vbo);
        it = g_groupGpu.erase(it);
      }
    }
    static std::vector<std::pair<float, RenderGroup*>> visible;
    visible.clear();
    for (std::size_t gi = 0; gi < g_groups.size(); ++gi) {
      RenderGroup* g = g_groups[gi];
      // Bounds must be right before the cull; groups in view look for moves below.
      if (g->IsDirty() && g->Prepare(frame, false, false)) ++_stats.GroupsRebuilt;
      if (rs.CullByGroup && !frustum.Box(g->BoundsMin() - glm::vec3(0.5f), g->BoundsMax() + glm::vec3(0.5f))) {
        // Group 5 looks at frames 25, 55, 85 and so on, so the cost of the checks is spread out.
        ++_stats.GroupsCulled;
        // Members may move without telling (regrowth): groups out of view look for moves
        // now and then, staggered over frames, so their bounds follow.
        if ((frame + static_cast<std::int64_t>(gi)) % 30 == 0 && g->Prepare(frame, true, false)) ++_stats.GroupsRebuilt;
        // Members drawn on their own may lie outside the merged bounds.
        for (Renderer* r : g->Loose()) AddMesh(*static_cast<MeshRenderer*>(r), &frustum);
        // Rebuilt out of view: made again from the members if it is ever drawn.
        g->DropMerged();
        continue;
      }
      glm::vec3 centre = (g->BoundsMin() + g->BoundsMax()) * 0.5f;
      // The depth is measured along the view direction, not as a distance, and may be negative for
      // a group around the camera.
      visible.push_back({glm::dot(centre - camPos, camFwd), g});
    }
    // Near groups first: hidden fragments behind them then fail the depth test early.
    std::sort(visible.begin(), visible.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    static std::vector<RenderGroup*> drawnGroups;
    drawnGroups.clear();
    int merges = 0;
    for (const auto& [depth, g] : visible) {
      ++_stats.GroupsDrawn;
      // Any rebuild counts towards the limit, also one that could not wait. Since near groups come
      // first, they are the first to have their settled members merged.
      if (g->Prepare(frame, true, merges < rs.GroupMergesPerFrame)) {
        ++merges;
        ++_stats.GroupsRebuilt;
      }
      for (Renderer* r : g->Loose()) AddMesh(*static_cast<MeshRenderer*>(r), nullptr);
      _stats.LooseMembers += static_cast<int>(g->Loose().size());
      // Asks for the count and not for Merged, which is empty once the vertices have been uploaded
      // and dropped.
      if (g->MergedVertexCount()) drawnGroups.push_back(g);
    }
    glm::quat camRot = cam->GetNode().Rotation();
    for (ParticleEffect* p : g_particles) AddParticles(*p, camRot);

    // One upload for the frame.
    std::size_t total = 0;
    // Batches lie one after the other in the shared buffer: sizes 10, 0 and 5 give the offsets 0,
    // 10 and 10. Only blended batches need a depth, as only they are sorted.
    for (auto& b : g_batches) {
      b.Offset = total;
      total += b.Items.size();
      if (!b.Items.empty() && b.Key.Transparent) {
        glm::vec3 sum(0.0f);
        for (const auto& it : b.Items) sum += glm::vec3(it.Model[3]);
        b.Depth = glm::dot(sum / static_cast<float>(b.Items.size()) - camPos, camFwd);
      }
    }
    // For 1000 instances the room becomes 1000 + 500 + 64 = 1564, and it stays so while the total
    // lies between 391 and 1564.
    glBindBuffer(GL_ARRAY_BUFFER, g_gpu.InstanceVbo);
    // A level's first frames draw every chunk in view on its own: the room they needed goes
    // again once they have merged.
    if (total > g_gpu.InstanceCapacity || total * 4 < g_gpu.InstanceCapacity)
      g_gpu.InstanceCapacity = total + total / 2 + 64;
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_gpu.InstanceCapacity * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
    for (const auto& b : g_batches)
      if (!b.Items.empty())
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(b.Offset * sizeof(Instance)),
                        static_cast<GLsizeiptr>(b.Items.size() * sizeof(Instance)), b.Items.data());
    _stats.Instances = static_cast<int>(total);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);

    // Shadow map from the light, centred a little ahead of the camera.
    glm::mat4 lightViewProj(1.0f);
    bool shadows = rs.Shadows;
    if (shadows) {
      EnsureShadowMap(rs.ShadowMapSize);
      // With a ShadowDistance of 40 the map is centred 20 ahead of the camera and covers 60 by 60
      // units, seen from 60 units back along the light, with depths up to 120.
      glm::vec3 centre = camPos + camFwd * (rs.ShadowDistance * 0.5f);
      glm::vec3 dir = glm::normalize(rs.LightDirection);
      // lookAt breaks down when up is parallel to the view direction, so a light from nearly
      // straight above uses z instead.
      glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      float r = rs.ShadowDistance * 0.75f;
      glm::mat4 lv = glm::lookAt(centre - dir * (r * 2.0f), centre, up);
      glm::mat4 lp = glm::ortho(-r, r, -r, r, 0.1f, r * 4.0f);
      lightViewProj = lp * lv;
      glBindFramebuffer(GL_FRAMEBUFFER, g_gpu.ShadowFbo);
      glViewport(0, 0, g_gpu.ShadowSize, g_gpu.ShadowSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      g_gpu.Depth.Use();
      glUniformMatrix4fv(g_gpu.Depth.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
      glDisableVertexAttribArray(7);
      glDisableVertexAttribArray(8);
      glFrontFace(GL_CCW);  // the light's view is not mirrored
      for (const auto& b : g_batches)
        if (b.Key.Shadows) _stats.DrawCalls += DrawBatch(b);
      for (RenderGroup* g : drawnGroups) {
        // Bound when the first casting range turns up, so a group without casters is not uploaded
        // for this pass.
        bool bound = false;
        for (bool lit : {true, false}) {
          // Takes all facings, because the runs hidden from the camera may well face the light.
          RenderGroup::Range r = g->ShadowRange(lit);
          if (!r.Count) continue;
          if (!bound) BindGroup(*g), bound = true;
          glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.First), static_cast<GLsizei>(r.Count));
          ++_stats.DrawCalls;
        }
      }
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
      glViewport(0, 0, width, height);
    }

    glFrontFace(GL_CW);  // mirrored camera view (Camera::ViewMatrix)
    const ShaderProgram& p = shadows ? g_gpu.MeshShadowed : g_gpu.Mesh;
    p.Use();
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(p.Uniform("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    // LightDirection is the way the light travels; the shader needs the way back to it.
    glm::vec3 toLight = -glm::normalize(rs.LightDirection);
    glUniform3fv(p.Uniform("uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(p.Uniform("uLightColour"), 1, glm::value_ptr(rs.LightColour));
    glUniform3fv(p.Uniform("uAmbient"), 1, glm::value_ptr(rs.AmbientColour));
    glUniform3fv(p.Uniform("uCamPos"), 1, glm::value_ptr(camPos));
    glUniform3fv(p.Uniform("uFogColour"), 1, glm::value_ptr(rs.FogColour));
    glUniform2f(p.Uniform("uFogRange"), rs.FogStart, rs.FogEnd);
    glUniform1i(p.Uniform("uFog"), rs.Fog ? 1 : 0);
    // The shadow map has a unit of its own: the overlay's glyph atlas on unit 0 (world-space
    // labels drawn in between) must never meet the shadow sampler, which WebGL refuses.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? g_gpu.ShadowTex : 0);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(p.Uniform("uShadowMap"), 1);
    GLint litLoc = p.Uniform("uLit");

    glDisable(GL_BLEND);
    // The groups are still sorted near to far from the gathering.
    for (RenderGroup* g : drawnGroups) {
      BindGroup(*g);
      for (bool lit : {true, false}) {
        glUniform1i(litLoc, lit ? 1 : 0);
        _stats.DrawCalls += DrawGroupRuns(*g, lit, camPos, _stats.MergedTriangles);
      }
    }
    for (const auto& b : g_batches) {
      if (b.Key.Transparent || b.Items.empty()) continue;
      glUniform1i(litLoc, b.Key.Lit ? 1 : 0);
      _stats.DrawCalls += DrawBatch(b);
    }

    for (const auto& layer : g_layers)
      if (layer.World) {
        // A world layer draws over the opaque scene and under the blended batches. It may switch
        // program and vertex array, so both are set again after each one.
        layer.World(viewProj);
        p.Use();
        glBindVertexArray(g_gpu.Vao);
      }

    // Blended batches far to near, without writing depth.
    std::vector<const Batch*> blended;
    // The pointers stay good because no batch is added before they are drawn.
    for (const auto& b : g_batches)
      if (b.Key.Transparent && !b.Items.empty()) blended.push_back(&b);
    // Whole batches are ordered by mean depth; instances within a batch keep the order in which
    // they were gathered.
    std::sort(blended.begin(), blended.end(), [](const Batch* a, const Batch* b) { return a->Depth > b->Depth; });
    if (!blended.empty()) {
      p.Use();
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blended surfaces are still tested against the opaque scene but do not hide one another.
      glDepthMask(GL_FALSE);
      for (const Batch* b : blended) {
        glUniform1i(litLoc, b->Key.Lit ? 1 : 0);
        _stats.DrawCalls += DrawBatch(*b);
      }
      glDepthMask(GL_TRUE);
    }

    if (_gizmos) {
      // Collected first, so that DrawGizmos sees this frame's items.
      Gizmos::CollectFromScene();
      DrawGizmos(viewProj);
    }
    // Drop batches that stayed empty, so one-off keys do not pile up.
    if (g_batches.size() > 64) {
      // Keeps the batches used in this frame and indexes them by their new positions. The key is
      // copied into the index before the batch is moved.
      std::vector<Batch> kept;
      g_batchIndex.clear();
      for (auto& b : g_batches)
        if (!b.Items.empty()) {
          g_batchIndex.emplace(b.Key, kept.size());
          kept.push_back(std::move(b));
        }
      g_batches.swap(kept);
    }
  }

  // Overlays start without depth test or culling and with the GL's default winding, since the
  // scene above used the mirrored one.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  for (const auto& layer : g_layers)
    if (layer.Screen) layer.Screen(width, height);
  glBindVertexArray(0);
}

}  // namespace qr
