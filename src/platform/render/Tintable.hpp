#pragma once
#include <glm/glm.hpp>

namespace qr {

// A component with one colour that clips can animate (sprites, overlay images and texts).
class Tintable {
 public:
  virtual ~Tintable() = default;
  virtual glm::vec4 GetTint() const = 0;
  virtual void SetTint(const glm::vec4& colour) = 0;
};

}  // namespace qr
