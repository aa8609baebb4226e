/*
 * Paints an authoring patch over the chunks under the brush, giving them one type and a height
 * offset, and can take that patch back. A new painting first restores the previous one, then
 * records each covered chunk's old type and height before changing it. The record is three
 * parallel lists joined by index, visited as fields next to the brush's settings. The outline
 * drawing reads the same record to find its height.
 */
#include "construction/StoneBrush.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Application.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Scene.hpp"
#include "stone/Chunk.hpp"
#include "stone/StoneGenerator.hpp"

namespace qr {

void StoneBrush::Fields(FieldVisitor& v) {
  v.Field("Type", Type);
  v.Field("FormType", FormType);
  v.Field("_delta", _delta);
  v.Field("_chunksLayerMask", _chunksLayerMask);
  v.Field("_paintedVoxels", _paintedVoxels);
  v.Field("_savedTypes", _savedTypes);
  v.Field("_savedYpositions", _savedYpositions);
}

bool StoneBrush::Covers(const glm::vec3& p) const {
  const Node& node = GetNode();
  const glm::vec3 d = p - node.Position();
  // Only the yaw turns the footprint; the brush's height does not matter.
  const glm::vec3 right = node.Right(), forward = node.Forward();
  const float x = d.x * right.x + d.z * right.z;
  const float z = d.x * forward.x + d.z * forward.z;
  const float half = node.LossyScale().x * 0.5f;
  // Points on the edge count as inside. With a scale of 4 half is 2, so an offset of 1.5, 1.5 is
  // inside the square but outside the circle, since 4.5 exceeds 4.
  if (FormType == FormFactor::circle) return x * x + z * z <= half * half;
  return std::abs(x) <= half && std::abs(z) <= half;
}

void StoneBrush::Restore() {
  // Backwards, so a chunk listed twice ends with its oldest saved state.
  for (std::size_t i = _paintedVoxels.size(); i-- > 0;) {
    Chunk* c = _paintedVoxels[i];
    if (!c || c->IsDestroyed()) continue;
    if (i < _savedTypes.size()) c->SetType(_savedTypes[i]);
    // Only the height is put back; a chunk moved sideways since the painting keeps its new x and
    // z.
    if (i < _savedYpositions.size()) {
      glm::vec3 p = c->GetNode().Position();
      p.y = _savedYpositions[i];
      c->GetNode().SetPosition(p);
    }
  }
  // Empty lists turn a second Restore into a no-op and let the next Paint fill all three from
  // index 0.
  Forget();
}

void StoneBrush::Forget() {
  _paintedVoxels.clear();
  _savedTypes.clear();
  _savedYpositions.clear();
}

void StoneBrush::Paint() {
  if (Application::IsPlaying()) return;
  Paint(Scene::FindObjectsOfType<Chunk>());
}

void StoneBrush::Paint(const std::vector<Chunk*>& chunks) {
  if (Application::IsPlaying()) return;
  // Without this the offset would pile up: with a _delta of 0.05, painting twice would leave the
  // stone 0.10 higher instead of 0.05. After Forget, the present heights become the new starting
  // point.
  Restore();
  for (Chunk* c : chunks) {
    const int layer = c->Object()->Layer();
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    if (layer < 0 || layer > 31 || !(_chunksLayerMask & (1u << layer))) continue;
    Node& node = c->GetNode();
    glm::vec3 p = node.Position();
    if (!Covers(p)) continue;
    // The three lists grow together and before the chunk is changed, so one index always names a
    // chunk and its old state.
    _paintedVoxels.push_back(c);
    _savedTypes.push_back(c->Type());
    _savedYpositions.push_back(p.y);
    c->SetType(Type);
    p.y += _delta;
    node.SetPosition(p);
  }
}

float StoneBrush::OutlineHeight() const {
  // The brush stands at ground height, under the stone it painted: the outline goes just over
  // the highest top of that stone so it shows.
  float top = GetNode().Position().y;
  bool any = false;
  for (const Chunk* c : _paintedVoxels) {
    if (!c || c->IsDestroyed()) continue;
    const float chunkTop = c->GetNode().Position().y + StoneGenerator::normalChunkSize.y * 0.5f;
    // The first live chunk replaces the brush's own height instead of competing with it, so the
    // outline can also sit below the brush. With no live chunk the brush's height stands.
    top = any ? std::max(top, chunkTop) : chunkTop;
    any = true;
  }
  return top + OutlineLift;
}

void StoneBrush::OnDrawGizmos() {
  static const glm::vec4 Colours[4] = {
      {0.9f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.4f, 0.9f, 1.0f}, {0.2f, 0.8f, 0.3f, 1.0f}};
  // Types outside 0 to 3 take the nearest end of the colour table.
  const int c = Type < 0 ? 0 : (Type > 3 ? 3 : Type);
  Gizmos::SetColour(Colours[c]);
  const Node& node = GetNode();
  const glm::vec3 centre(node.Position().x, OutlineHeight(), node.Position().z);
  const float half = node.LossyScale().x * 0.5f;
  const glm::vec3 right = node.Right() * half, forward = node.Forward() * half;
  if (FormType == FormFactor::square) {
    const glm::vec3 corners[4] = {centre - right - forward, centre + right - forward, centre + right + forward,
                                  centre - right + forward};
    // The modulo joins the last corner back to the first.
    for (int i = 0; i < 4; ++i) Gizmos::DrawLine(corners[i], corners[(i + 1) % 4]);
    return;
  }
  const int segments = 24;
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2.0f * MathUtil::Pi * static_cast<float>(i) / segments;
    const float a1 = 2.0f * MathUtil::Pi * static_cast<float>(i + 1) / segments;
    Gizmos::DrawLine(centre + right * std::cos(a0) + forward * std::sin(a0),
                     centre + right * std::cos(a1) + forward * std::sin(a1));
  }
}

}  // namespace qr
