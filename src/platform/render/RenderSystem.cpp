#include "platform/render/RenderSystem.hpp"

#include <algorithm>

#include "platform/core/Engine.hpp"
#include "platform/render/ParticleEffect.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/Renderer.hpp"

namespace qr {

namespace {
std::vector<Renderer*> g_renderers;
std::vector<RenderGroup*> g_groups;
std::vector<ParticleEffect*> g_particles;
struct Overlay {
  int Id;
  int Order;
  RenderSystem::OverlayFn Fn;
};
std::vector<Overlay> g_overlays;
int g_nextOverlay = 1;
Engine::HookId g_hook = -1;

template <class T>
void SwapRemove(std::vector<T*>& list, T* item, int index) {
  if (index < 0 || index >= static_cast<int>(list.size()) || list[static_cast<std::size_t>(index)] != item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    index = static_cast<int>(it - list.begin());
  }
  list[static_cast<std::size_t>(index)] = list.back();
  list.pop_back();
}
}  // namespace

int RenderSystem::Register(Renderer* r) {
  g_renderers.push_back(r);
  return static_cast<int>(g_renderers.size()) - 1;
}
// Indices only speed up removal; a stale one falls back to a search.
void RenderSystem::Unregister(Renderer* r, int index) { SwapRemove(g_renderers, r, index); }
int RenderSystem::RegisterGroup(RenderGroup* g) {
  g_groups.push_back(g);
  return static_cast<int>(g_groups.size()) - 1;
}
void RenderSystem::UnregisterGroup(RenderGroup* g, int index) { SwapRemove(g_groups, g, index); }
int RenderSystem::RegisterParticles(ParticleEffect* p) {
  g_particles.push_back(p);
  return static_cast<int>(g_particles.size()) - 1;
}
void RenderSystem::UnregisterParticles(ParticleEffect* p, int index) { SwapRemove(g_particles, p, index); }
std::size_t RenderSystem::RendererCount() {
  std::size_t n = g_renderers.size();
  for (RenderGroup* g : g_groups) n += g->Members().size();
  return n;
}

int RenderSystem::AddOverlay(OverlayFn fn, int order) {
  g_overlays.push_back({g_nextOverlay, order, std::move(fn)});
  std::stable_sort(g_overlays.begin(), g_overlays.end(), [](const Overlay& a, const Overlay& b) { return a.Order < b.Order; });
  return g_nextOverlay++;
}

void RenderSystem::RemoveOverlay(int id) {
  g_overlays.erase(std::remove_if(g_overlays.begin(), g_overlays.end(), [id](const Overlay& o) { return o.Id == id; }),
                   g_overlays.end());
}

void RenderSystem::Install() {
  if (g_hook >= 0) return;
  g_hook = Engine::AddHook(FrameStage::Draw, [] {});
}

void RenderSystem::Uninstall() {
  if (g_hook < 0) return;
  Engine::RemoveHook(g_hook);
  g_hook = -1;
}

void RenderSystem::Draw(int, int) {}
void RenderSystem::ReleaseGpu() {}

}  // namespace qr
