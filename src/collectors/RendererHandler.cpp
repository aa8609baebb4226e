#include "collectors/RendererHandler.hpp"

#include "platform/core/Application.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

void RendererHandler::SetMat(Material* mat) const {
  // A type without a material keeps what the renderers have.
  if (!Application::IsPlaying() || !mat || TargetMatIndex < 0) return;
  const auto slot = static_cast<std::size_t>(TargetMatIndex);
  for (Renderer* r : Rends) {
    if (!r) continue;
    std::vector<Material*> mats = r->Materials();
    if (mats.size() <= slot) mats.resize(slot + 1, nullptr);
    mats[slot] = mat;
    r->SetMaterials(mats);
  }
}

}  // namespace qr
