#pragma once
#include <vector>

#include "platform/core/FieldVisitor.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

class Material;

// Which renderers of a statue take its type's material, and in which slot.
struct RendererHandler {
  std::vector<Renderer*> Rends;
  int TargetMatIndex = 0;

  // In play, puts mat in slot TargetMatIndex of every renderer; while editing it does nothing,
  // so a stored level keeps the materials it was made with.
  void SetMat(Material* mat) const;

  void Fields(FieldVisitor& v) {
    v.Field("Rends", Rends);
    v.Field("TargetMatIndex", TargetMatIndex);
  }
};

}  // namespace qr
