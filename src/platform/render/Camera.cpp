#include "platform/render/Camera.hpp"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/Screen.hpp"

namespace qr {

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cams;
  return cams;
}
}  // namespace

Camera* Camera::Main() { return Cameras().empty() ? nullptr : Cameras().front(); }

void Camera::OnEnable() { Cameras().push_back(this); }

Camera::~Camera() { Camera::OnDisable(); }

void Camera::OnDisable() {
  auto& c = Cameras();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

glm::mat4 Camera::ViewMatrix() const {
  const Node& n = GetNode();
  glm::vec3 eye = n.Position();
  // Our world has +x to the right of a camera looking along +z (left-handed); GL's view
  // space is right-handed, so mirror x. Triangles seen from outside then wind clockwise.
  return glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(eye, eye + n.Forward(), n.Up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(FieldOfView), aspect, Near, Far);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return WorldToScreenPoint(world, Screen::Width(), Screen::Height());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, int width, int height) const {
  float w = static_cast<float>(width), h = static_cast<float>(height);
  glm::vec4 clip = ProjectionMatrix(w / h) * ViewMatrix() * glm::vec4(world, 1.0f);
  float depth = glm::dot(world - GetNode().Position(), GetNode().Forward());
  // clip.w is the distance along the view axis; dividing by a negative one mirrors points
  // behind the camera, as projections do.
  if (clip.w == 0.0f) return {w * 0.5f, h * 0.5f, depth};
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depth};
}

void Camera::Fields(FieldVisitor& v) {
  v.Field("FieldOfView", FieldOfView);
  v.Field("Near", Near);
  v.Field("Far", Far);
  v.Field("ClearColour", ClearColour);
}

}  // namespace qr
