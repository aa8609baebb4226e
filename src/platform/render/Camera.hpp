#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

// A perspective camera looking along its node's forward (+z) axis. The first enabled camera
// is the main one, the one the frame is drawn from.
class Camera : public Component {
  QR_COMPONENT(Camera)
 public:
  // The main camera, or nullptr when the scene has none.
  static Camera* Main();
  // Leaves the camera list also when it is destroyed without being switched off first
  // (an editing scene, where nothing switches off).
  ~Camera() override;

  float FieldOfView = 60.0f;  // vertical, degrees
  float Near = 0.3f;
  float Far = 500.0f;
  glm::vec4 ClearColour{0.53f, 0.75f, 0.92f, 1.0f};

  // Pixels of a world point on Screen: x right, y up, origin at the bottom left; z is the
  // distance in front of the camera along its forward axis (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Same for a target of the given size in pixels.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world, int width, int height) const;

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace qr
