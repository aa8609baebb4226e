/*
 * Stores a quad's colour and size, counting each set as a renderer change and visiting both after
 * the base's fields.
 */
#include "platform/render/Sprite.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void Sprite::SetColour(const glm::vec4& colour) {
  _colour = colour;
  MarkChanged();
}

void Sprite::SetSize(const glm::vec2& size) {
  _size = size;
  MarkChanged();
}

void Sprite::Fields(FieldVisitor& v) {
  Renderer::Fields(v);
  v.Field("_colour", _colour);
  v.Field("_size", _size);
}

}  // namespace qr
