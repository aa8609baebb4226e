/*
 * Turns touches into button clicks and hooks canvas drawing into the renderer. A press searches
 * the screen canvases from the front one back and remembers the button it hit for that finger; the
 * release clicks that button only if it is alive and still topmost under the pixel. Canvases are
 * held as raw pointers, so each has to be unregistered before it is destroyed.
 */
#include "platform/ui/UiSystem.hpp"

#include <algorithm>
#include <vector>

#include "platform/core/SceneObject.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UiRect.hpp"

namespace qr {

namespace {
std::vector<Canvas*> g_canvases;
int g_overlay = -1;
int g_world = -1;
// Target is a raw pointer that may outlast its button, so it is dereferenced only after Token
// locks and reports Alive.
struct Pressed {
  int Finger;
  Button* Target;
  std::weak_ptr<LifeToken> Token;
};
std::vector<Pressed> g_pressed;

// Depth-first, in drawing order; the last match is the topmost. `covered` tells whether any
// element that takes touches lies under the pixel.
void FindButton(SceneObject* o, const glm::vec2& pixel, Button*& found, bool& covered) {
  if (!o->ActiveInHierarchy()) return;
  // A usable button skips the graphic test, so its own picture does not block it. One that is not
  // interactable falls through, and its graphic can then take the touch.
  if (auto* b = o->GetComponent<Button>(); b && b->Interactable && b->IsActiveAndEnabled()) {
    if (auto* r = o->GetComponent<UiRect>(); r && r->Contains(pixel)) {
      found = b;
      covered = true;
    }
  } else if (auto* g = o->GetComponent<Graphic>(); g && g->RaycastTarget && g->IsActiveAndEnabled() && g->Alpha() > 0.0f) {
    // A visible element drawn over a button takes the touch.
    if (auto* r = o->GetComponent<UiRect>(); r && r->Contains(pixel)) {
      found = nullptr;
      covered = true;
    }
  }
  // Children are searched even when the pixel misses the parent, so parts that stick out still
  // respond. Being drawn later, they overwrite the parent's result.
  for (Node* child : o->GetNode().Children()) FindButton(child->Object(), pixel, found, covered);
}

// The topmost button under the pixel, and whether the overlay covers it at all.
Button* TouchTarget(const glm::vec2& pixel, bool& covered) {
  covered = false;
  auto canvases = UiSystem::ScreenCanvases();
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Button* found = nullptr;
    FindButton((*it)->Object(), pixel, found, covered);
    // The first canvas that covers the pixel ends the search, so a backdrop there returns nullptr
    // and hides buttons in canvases behind it.
    if (found || covered) return found;
  }
  return nullptr;
}
}  // namespace

int UiSystem::RegisterCanvas(Canvas* c) {
  g_canvases.push_back(c);
  return 0;
}

void UiSystem::UnregisterCanvas(Canvas* c, int) {
  g_canvases.erase(std::remove(g_canvases.begin(), g_canvases.end(), c), g_canvases.end());
}

std::vector<Canvas*> UiSystem::ScreenCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : g_canvases)
    if (!c->WorldSpace) out.push_back(c);
  // Stability keeps registration order among equal SortOrder values: orders 1, 0, 1 become 0, then
  // the first 1, then the second.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->SortOrder < b->SortOrder; });
  return out;
}

std::vector<Canvas*> UiSystem::WorldCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : g_canvases)
    if (c->WorldSpace) out.push_back(c);
  return out;
}

Button* UiSystem::ButtonAt(const glm::vec2& pixel) {
  bool covered = false;
  return TouchTarget(pixel, covered);
}

bool UiSystem::Press(int finger, const glm::vec2& pixel) {
  bool covered = false;
  Button* b = TouchTarget(pixel, covered);
  if (b) g_pressed.push_back({finger, b, b->GetLifeToken()});
  return covered;
}

void UiSystem::Release(int finger, const glm::vec2& pixel) {
  for (auto it = g_pressed.begin(); it != g_pressed.end(); ++it) {
    if (it->Finger != finger) continue;
    // Copied and erased before Click runs, because the handler may change g_pressed, for instance
    // through Uninstall.
    Pressed p = *it;
    g_pressed.erase(it);
    auto token = p.Token.lock();
    if (token && token->Alive && ButtonAt(pixel) == p.Target) p.Target->Click();
    return;
  }
}

void UiSystem::Install() {
  // A non-negative g_overlay doubles as the installed flag, so a repeated call adds no second
  // layer.
  if (g_overlay >= 0) return;
  g_overlay = RenderSystem::AddOverlay([](int w, int h) { DrawScreen(w, h); }, 100);
  g_world = RenderSystem::AddWorldLayer([](const glm::mat4& vp) { DrawWorld(vp); });
}

void UiSystem::Uninstall() {
  if (g_overlay < 0) return;
  RenderSystem::RemoveOverlay(g_overlay);
  RenderSystem::RemoveOverlay(g_world);
  g_overlay = g_world = -1;
  g_pressed.clear();
}

}  // namespace qr
