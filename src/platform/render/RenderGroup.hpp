#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

class Renderer;

// Put on a parent object whose children hold many small mesh renderers (a chunk group):
// they are culled together by the group's bounds and drawn from one merged mesh in world
// space, in which faces of boxes lying flat against a neighbour box are left out.
// A member that joined or moved within the last SettleFrames drawn frames, or has a blended
// material, is drawn on its own (instanced) instead, so a regrowing chunk moving every frame
// costs no rebuilds. The merged mesh is rebuilt when a merged member leaves, moves or
// changes (mesh, material list, own material copy), and when settled members join it.
// Shared materials are read at the rebuild: change one member's colour through its own copy
// (Renderer::MaterialInstance), which the group notices.
// The drawing drops the merged vertices once the GL holds them (DropMerged) and has them
// made again from the same members if it must upload once more (RestoreMerged), so a course
// of groups does not keep a second copy of every merged mesh.
class RenderGroup : public Component {
  QR_COMPONENT(RenderGroup)
 public:
  static constexpr std::int64_t SettleFrames = 10;

  // One corner of a merged triangle, in world space (20 bytes).
  struct Vertex {
    glm::vec3 Position;
    std::int8_t Normal[4];    // xyz scaled to -127..127, w unused
    std::uint8_t Colour[4];   // rgba 0..255
  };

  // Which way the triangles of a run face, so that runs the camera can only see from behind
  // are not drawn. In drawing order: those a camera above and behind the course sees lie
  // next to each other, so they draw in one call.
  enum Facing { Other, PlusZ, MinusY, PlusX, PlusY, MinusZ, MinusX, FacingCount };
  struct Range {
    std::size_t First = 0;
    std::size_t Count = 0;
  };

  ~RenderGroup() override;
  const std::vector<Renderer*>& Members() const { return _members; }
  // World bounds of the merged members, as of the last rebuild.
  glm::vec3 BoundsMin() const { return _min; }
  glm::vec3 BoundsMax() const { return _max; }
  // Marks the merged mesh stale (a member changed its mesh or materials).
  void Invalidate() { _dirty = true; }
  bool IsDirty() const { return _dirty; }

  // Called by the drawing once a frame (drawFrame counts drawn frames). With checkMoves,
  // notices members whose world placement changed: a merged one leaves the merged mesh
  // at once and is drawn on its own until it has been still for SettleFrames. Rebuilds at
  // once when the merged mesh is wrong; members that settled join only when mayMerge (the
  // drawing spreads those rebuilds over frames). Returns true when it rebuilt.
  bool Prepare(std::int64_t drawFrame, bool checkMoves, bool mayMerge);
  // Rebuilds bounds and the merged mesh from the members as they are now.
  void Rebuild(std::int64_t drawFrame);

  // Merged triangles (three corners each) in runs by lighting, shadow casting and facing;
  // empty while dropped.
  const std::vector<Vertex>& Merged() const { return _merged; }
  // Corners in the merged mesh as of the last rebuild, also while they are dropped.
  std::size_t MergedVertexCount() const { return _mergedCount; }
  // Frees the merged vertices; runs, bounds and counts stay.
  void DropMerged();
  bool MergedDropped() const { return _dropped; }
  // Makes the dropped vertices again from the members merged at the last rebuild, in the
  // same order, so the same mesh comes out; rebuilds instead when the group is stale.
  void RestoreMerged(std::int64_t drawFrame);
  const Range& Run(bool lit, bool castsShadows, int facing) const { return _runs[RunIndex(lit, castsShadows, facing)]; }
  // The merged triangles of members that cast shadows, lit then unlit (two ranges).
  Range ShadowRange(bool lit) const;
  // True when a camera at eye can see a face of that facing somewhere in the group's bounds.
  bool FacingVisibleFrom(int facing, const glm::vec3& eye) const;
  // Members drawn on their own this frame (blended, or joined or moved lately).
  const std::vector<Renderer*>& Loose() const { return _loose; }
  // Triangles left out because a neighbour covers them, at the last rebuild.
  std::size_t HiddenTriangles() const { return _hidden; }
  // Changes with every rebuild, so the drawing knows to upload again.
  std::uint64_t Version() const { return _version; }

  void OnEnable() override;
  void OnDisable() override;

  // Membership, called by Renderer when a member is switched on or off.
  void Add(Renderer* r);
  void Remove(Renderer* r);

 private:
  struct MemberState {
    std::uint64_t Seen = 0;    // world placement when last looked at (PlacementKey)
    std::int64_t Since = 0;    // drawn frame it joined or was last seen moving
    bool Merged = false;       // in the merged mesh
    bool Blended = false;      // has a blended material: always drawn on its own
  };
  static int RunIndex(bool lit, bool cast, int facing) { return ((lit ? 0 : 2) + (cast ? 0 : 1)) * FacingCount + facing; }
  void HandBackMembers();
  // Fills _merged, _runs and _hidden from the members in _order.
  void Emit();

  std::vector<Renderer*> _members;
  std::vector<MemberState> _state;  // parallel to _members
  std::vector<Renderer*> _loose;
  std::vector<Vertex> _merged;
  std::vector<const Renderer*> _order;  // merged members with something to draw, in mesh order
  std::size_t _mergedCount = 0;
  bool _dropped = false;
  Range _runs[4 * FacingCount];
  std::size_t _hidden = 0;
  glm::vec3 _min{0.0f};
  glm::vec3 _max{0.0f};
  bool _dirty = true;
  std::uint64_t _version = 0;
  int _registry = -1;
};

}  // namespace qr
