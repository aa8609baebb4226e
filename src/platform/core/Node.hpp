#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qr {

class SceneObject;

// Placement of a scene object in the tree: local position, rotation and scale relative to the
// parent, and the world placement derived from the parents (computed lazily, cached).
// Axes: y up, +z forward, +x right; yaw 0 faces +z, yaw 90 faces +x.
class Node {
 public:
  explicit Node(SceneObject* owner) : _object(owner) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  SceneObject* Object() const { return _object; }

  // Local placement.
  const glm::vec3& LocalPosition() const { return _localPosition; }
  const glm::quat& LocalRotation() const { return _localRotation; }
  const glm::vec3& LocalScale() const { return _localScale; }
  void SetLocalPosition(const glm::vec3& p);
  // The same, but a position equal bit for bit to the one held gives no change notice; like
  // SetPositionUnlessSame, for nodes that carry no body.
  void SetLocalPositionUnlessSame(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  // Euler angles in degrees, each in [0, 360) when read.
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  // Sets all three local values with one change notice.
  void SetLocal(const glm::vec3& p, const glm::quat& q, const glm::vec3& s);

  // World placement.
  // Inline: most reads find the node up to date, and they come by the million.
  glm::vec3 Position() const { return glm::vec3(LocalToWorld()[3]); }
  glm::quat Rotation() const {
    Refresh();
    return _worldRotation;
  }
  glm::vec3 LossyScale() const;
  // How many times the world matrix was worked out whole (a rotation or scale changed, here
  // or above, or the parent did). While the count stays, only the position has changed since:
  // Rotation() and LossyScale() hold bit for bit. Brings the node up to date first.
  std::uint32_t Turns() const {
    Refresh();
    return _turns;
  }
  glm::vec3 EulerAngles() const;
  void SetPosition(const glm::vec3& p);
  // SetPosition, except that a placement leaving the local position bit for bit as it is
  // gives no change notice: for nodes that carry no body (a body would not be moved to it).
  void SetPositionUnlessSame(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
  const glm::mat4& LocalToWorld() const {
    Refresh();
    return _world;
  }
  const glm::mat4& WorldToLocal() const;

  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
  // Moves by a world offset.
  void Translate(const glm::vec3& worldOffset);
  // Turns so that Forward points at the target, keeping up as close to worldUp as it can.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
  // Turns by Euler degrees about the local axes.
  void Rotate(const glm::vec3& eulerDegrees);

  // Hierarchy.
  Node* Parent() const { return _parent; }
  const std::vector<Node*>& Children() const { return _children; }
  std::size_t ChildCount() const { return _children.size(); }
  Node* Child(std::size_t i) const { return _children[i]; }
  int SiblingIndex() const;
  // Re-parents (nullptr: to the scene root). keepWorld keeps the world placement, otherwise
  // the local values stay and the world placement follows the new parent.
  void SetParent(Node* parent, bool keepWorld = true);
  bool IsChildOf(const Node* ancestor) const;
  // Depth-first search of the subtree below this node by object name.
  Node* Find(const std::string& name) const;

  // Change notices for watchers (the physics world): a watched node whose world placement
  // changes, directly or through a parent, is queued once until the queue is taken. A new
  // watcher is queued at once too, unless notice is false: one that reads the placement
  // itself before it needs a change (a collider just registered) spares the queue a visit.
  void SetWatched(bool watched, bool notice = true);
  bool IsWatched() const { return _watched; }
  static const std::vector<Node*>& MovedQueue() { return Queue(); }
  // Takes the queue (each node once) and leaves it empty; taken nodes queue again on their
  // next change.
  static std::vector<Node*> TakeMovedQueue();
  // The same into a list the caller keeps: its emptied memory becomes the new queue's, so a
  // queue taken every frame does not grow afresh each time.
  static void TakeMovedQueue(std::vector<Node*>& into);
  // Removes a node from the queue before it goes away.
  void ForgetMoved();
  // Removes every node of a destroyed object from the queue at once (a scene clear).
  static void ForgetDestroyedMoved();
  bool InMovedQueue() const { return _queued; }

 private:
  friend class SceneObject;
  friend class Scene;
  static std::vector<Node*>& Queue();
  // positionOnly: only the local position changed (the parent and the local rotation and
  // scale did not), which lets Refresh keep the rotation part of the world matrix.
  void MarkDirty(bool positionOnly = false);
  void Refresh() const {
    if (_dirty) RefreshDirty();
  }
  void RefreshDirty() const;
  // Sign and finiteness of the local position, the only way the rotation columns of the
  // world matrix depend on it (through the signs of zero products); 0 when unknown.
  static std::uint8_t PositionKey(const glm::vec3& p);
  void AttachChild(Node* child, int index = -1);
  void DetachChild(Node* child);

  // What the walks over a whole scene read (its tree, the moved queue's flags) comes first,
  // beside the object's own flags.
  SceneObject* _object;
  Node* _parent = nullptr;
  std::vector<Node*> _children;
  mutable bool _worldToLocalValid = false;
  mutable bool _dirty = false;
  bool _positionOnly = false;  // every change since the last refresh was to the local position
  mutable std::uint8_t _refreshedKey = 0;  // PositionKey of the last full refresh
  bool _watched = false;
  bool _queued = false;
  // Every child is dirty, marked in full and, if watched, queued: marking this node again
  // need not visit them. Cleared when a child is refreshed, taken from the queue or added.
  bool _childrenMarked = false;
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
  mutable glm::mat4 _world{1.0f};
  mutable glm::quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable std::uint32_t _turns = 0;
  // WorldToLocal of a parent, asked once for each child placed in world terms; made only for
  // nodes that are asked, valid until the world placement changes.
  mutable std::unique_ptr<glm::mat4> _worldToLocal;
};

}  // namespace qr
