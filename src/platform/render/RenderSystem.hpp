#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qr {

class Renderer;
class GraphicsContext;
class RenderGroup;
class ParticleEffect;
class Camera;

// Counters of the last drawn frame.
struct FrameStats {
  int DrawCalls = 0;
  int Instances = 0;
  int GroupsDrawn = 0;
  int GroupsCulled = 0;
  int GroupsRebuilt = 0;    // merged meshes rebuilt for this frame
  int MergedTriangles = 0;  // triangles drawn from groups' merged meshes (camera view)
  int LooseMembers = 0;     // group members drawn on their own (blended, moving, just joined)
};

// Draws the 3D scene from the main camera into the current GL frame buffer: renderers by
// mesh and material, instanced; groups culled by their bounds and drawn from their merged
// meshes (RenderGroup); sprites, particles, then the overlay layers added with AddOverlay.
// Keeps the registries renderers join while enabled.
// Needs a current GL context (Window or OffscreenContext) for Draw; the registries work
// without one.
class RenderSystem {
 public:
  // Joins the frame loop's Draw stage (once); drawing happens only while a context is current.
  static void Install();
  static void Uninstall();
  // Draws one frame of width x height pixels into the bound frame buffer.
  static void Draw(int width, int height);
  // Draws into the current context (Window or OffscreenContext) at its size.
  static void DrawCurrent();
  // Layers drawn after the 3D scene (the overlay, editor drawings), in order of adding.
  using OverlayFn = std::function<void(int width, int height)>;
  static int AddOverlay(OverlayFn fn, int order = 0);
  static void RemoveOverlay(int id);
  // Layers drawn inside the 3D scene after opaque surfaces (world canvases), given the
  // camera's view-projection; removed with RemoveOverlay.
  using WorldLayerFn = std::function<void(const glm::mat4& viewProjection)>;
  static int AddWorldLayer(WorldLayerFn fn);
  // Whether Draw runs at the Draw stage (off by default: headless runs without pictures).
  static void SetDrawing(bool on) { _drawing = on; }
  static bool Drawing() { return _drawing; }
  // Set when nothing of this run will ever be drawn (headless without a screenshot): work
  // that only feeds the pictures, such as particles, may then be left out.
  static void SetUnseen(bool unseen) { _unseen = unseen; }
  static bool Unseen() { return _unseen; }
  // Also draws the engine's gizmo list (editor preview).
  static void SetDrawGizmos(bool on) { _gizmos = on; }

  static const FrameStats& Stats() { return _stats; }
  // Frames drawn so far (the clock groups use to tell when a member has settled).
  static std::int64_t DrawCount() { return _drawCount; }

  // Registries.
  static int Register(Renderer* r);
  static void Unregister(Renderer* r, int index);
  static int RegisterGroup(RenderGroup* g);
  static void UnregisterGroup(RenderGroup* g, int index);
  static int RegisterParticles(ParticleEffect* p);
  static void UnregisterParticles(ParticleEffect* p, int index);
  static std::size_t RendererCount();

  // Frees every GL object (before the context goes), also those of the layers that added a
  // release function. Their owner's context must be current.
  static void ReleaseGpu();
  // The context the GL objects were made in (nullptr before the first frame or after a release).
  static GraphicsContext* GpuOwner();
  static void AddGpuRelease(std::function<void()> fn);
  // GL buffers held for groups' merged meshes, those still waiting to be freed included.
  static std::size_t GroupBufferCount();

 private:
  static inline bool _drawing = false;
  static inline bool _unseen = false;
  static inline bool _gizmos = false;
  static inline FrameStats _stats;
  static inline std::int64_t _drawCount = 0;
};

}  // namespace qr
