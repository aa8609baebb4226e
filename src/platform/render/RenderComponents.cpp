/*
 * Gathers the set-up of the drawing types into one call: component types go to ComponentRegistry
 * as template arguments, which is why their headers are included here, and then Material and Mesh
 * install their own loaders for assets looked up by name.
 */
#include "platform/render/RenderComponents.hpp"

#include "platform/core/ComponentRegistry.hpp"
#include "platform/render/Animator.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/Sprite.hpp"

namespace qr {

void RegisterRenderComponents() {
  ComponentRegistry::Register<MeshRenderer>();
  ComponentRegistry::Register<Sprite>();
  ComponentRegistry::Register<RenderGroup>();
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<ClipPlayer>();
  ComponentRegistry::Register<Animator>();
  ComponentRegistry::Register<ParticleEffect>();
  Material::InstallLoader();
  Mesh::InstallLoader();
}

}  // namespace qr
