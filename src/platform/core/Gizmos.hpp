#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace qr {

// Drawings of the editing view (wire and filled boxes, lines). Calls cost nothing unless the
// editor preview has switched collection on.
struct GizmoItem {
  enum class Kind { WireBox, Box, Line } Type;
  glm::vec3 A;  // centre, or line start
  glm::vec3 B;  // size, or line end
  glm::vec4 Colour;
  glm::mat4 Matrix;
};

class Gizmos {
 public:
  static bool Enabled() { return _enabled; }
  static void SetEnabled(bool enabled) { _enabled = enabled; }
  static void SetColour(const glm::vec4& colour) { _colour = colour; }
  // Placement applied to the shapes that follow (identity by default).
  static void SetMatrix(const glm::mat4& m) { _matrix = m; }
  static void DrawWireCube(const glm::vec3& centre, const glm::vec3& size);
  static void DrawCube(const glm::vec3& centre, const glm::vec3& size);
  static void DrawLine(const glm::vec3& from, const glm::vec3& to);
  static const std::vector<GizmoItem>& Items() { return _items; }
  // Clears the list and asks every component of the scene for its drawings.
  static void CollectFromScene();
  static void Clear();

 private:
  static void Add(GizmoItem::Kind kind, const glm::vec3& a, const glm::vec3& b);
  static inline bool _enabled = false;
  static inline glm::vec4 _colour{1.0f};
  static inline glm::mat4 _matrix{1.0f};
  static inline std::vector<GizmoItem> _items;
};

}  // namespace qr
