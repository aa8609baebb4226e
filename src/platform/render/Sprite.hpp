#pragma once
#include <glm/glm.hpp>

#include "platform/render/Renderer.hpp"
#include "platform/render/Tintable.hpp"

namespace qr {

// A flat coloured quad lying on its node's xz plane (drop zones, bridge strips), 1 x 1 in
// local units before the node's scale. Unlit; blended when the colour's alpha is below 1.
class Sprite : public Renderer, public Tintable {
  QR_COMPONENT(Sprite)
 public:
  const glm::vec4& Colour() const { return _colour; }
  void SetColour(const glm::vec4& colour);
  // Size in local units before the node's scale.
  const glm::vec2& Size() const { return _size; }
  void SetSize(const glm::vec2& size);

  glm::vec4 GetTint() const override { return _colour; }
  void SetTint(const glm::vec4& colour) override { SetColour(colour); }

  void Fields(FieldVisitor& v) override;

 private:
  glm::vec4 _colour{1.0f};
  glm::vec2 _size{1.0f};
};

}  // namespace qr
