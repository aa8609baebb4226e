#include "collectors/RendererHandler.hpp"

#include "platform/core/Application.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

void RendererHandler::SetMat(Material* mat) const {
  // A type without a material keeps what the renderers have.
  if (!Application::IsPlaying() || !mat || TargetMatIndex < 0) return;
  for (Renderer* r : Rends)
    if (r) r->SetMaterial(static_cast<std::size_t>(TargetMatIndex), mat);
}

}  // namespace qr
