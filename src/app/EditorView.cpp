#include "app/EditorView.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Application.hpp"
#include "platform/core/Engine.hpp"
#include "platform/core/Gizmos.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneFile.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/input/DisplayLoop.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Mesh.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/RenderGroup.hpp"
#include "platform/render/RenderSettings.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"

namespace qr {

namespace {

constexpr float Pitch = 55.0f;  // degrees below the horizon the overview looks

// World bounds of every mesh renderer on an active object.
bool SceneBounds(glm::vec3& lo, glm::vec3& hi) {
  bool any = false;
  for (MeshRenderer* r : Scene::FindObjectsOfType<MeshRenderer>()) {
    const Mesh* m = r->GetMesh();
    if (!m || m->Vertices.empty()) continue;
    glm::vec3 a, b;
    m->WorldBounds(r->GetNode().LocalToWorld(), a, b);
    lo = any ? glm::min(lo, a) : a;
    hi = any ? glm::max(hi, b) : b;
    any = true;
  }
  return any;
}

}  // namespace

void EditorView::Load(const std::string& scenePath) {
  Application::SetPlaying(false);
  for (SceneObject* root : SceneFile::Read(scenePath)) Scene::AddToScene(root, nullptr, false);
  ShowScene();
}

void EditorView::ShowScene() {
  // Play keeps chunks hidden until their platform is reached; the designer wants to see them.
  for (MeshRenderer* r : Scene::FindObjectsOfType<MeshRenderer>()) r->SetEnabled(true);
  // With play off nothing switches on by itself: the drawing components join by hand,
  // renderers before their groups (a group takes in the members already waiting).
  for (Renderer* r : Scene::FindObjectsOfType<Renderer>())
    if (r->IsActiveAndEnabled() && !r->Group()) r->OnEnable();
  for (RenderGroup* g : Scene::FindObjectsOfType<RenderGroup>())
    if (g->IsActiveAndEnabled()) g->OnEnable();
}

Camera* EditorView::PlaceOverviewCamera() {
  glm::vec3 lo(-10.0f), hi(10.0f);
  SceneBounds(lo, hi);
  const glm::vec3 centre = (lo + hi) * 0.5f, extent = hi - lo;
  SceneObject* o = Scene::CreateObject("Editor Camera");
  auto* cam = o->AddComponent<Camera>();
  cam->FieldOfView = 60.0f;
  o->GetNode().SetEulerAngles({Pitch, 0.0f, 0.0f});
  const glm::vec3 forward = o->GetNode().Forward();
  // The nearest place, aimed somewhere along the course, from which every corner of the
  // bounds is on screen with a margin (the near end looks bigger, so the aim is not simply
  // the middle).
  auto fits = [&](const glm::vec3& target, float distance) {
    o->GetNode().SetPosition(target - forward * distance);
    for (int c = 0; c < 8; ++c) {
      glm::vec3 p(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
      glm::vec3 s = cam->WorldToScreenPoint(p);
      const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
      if (s.z <= cam->Near || s.x < 0.04f * w || s.x > 0.96f * w || s.y < 0.03f * h || s.y > 0.97f * h) return false;
    }
    return true;
  };
  const float start = std::max({extent.x, extent.y, extent.z, 10.0f}) * 0.2f;
  glm::vec3 best = centre;
  float bestDistance = -1.0f;
  for (int i = -10; i <= 10; ++i) {
    const glm::vec3 target = centre + glm::vec3(0.0f, 0.0f, extent.z * 0.05f * static_cast<float>(i));
    for (float d = start; d < start * 100.0f && (bestDistance < 0.0f || d < bestDistance); d *= 1.03f)
      if (fits(target, d)) {
        best = target;
        bestDistance = d;
        break;
      }
  }
  if (bestDistance < 0.0f) bestDistance = start * 10.0f;
  o->GetNode().SetPosition(best - forward * bestDistance);
  cam->Far = bestDistance + glm::length(extent) * 2.0f;
  // Not playing: it joins the drawing by hand, and is the first camera there (the level's
  // own camera stays out), so the frame is drawn from it.
  cam->OnEnable();
  return cam;
}

void EditorView::MoveCamera(Camera& cam, const glm::vec2& pan, float zoom) {
  Node& n = cam.GetNode();
  glm::vec3 forward = n.Forward(), right = n.Right();
  glm::vec3 flat = glm::normalize(glm::vec3(forward.x, 0.0f, forward.z) + glm::vec3(0.0f, 0.0f, 1e-6f));
  // Speeds follow the height, so the view moves about as fast on screen near or far.
  const float scale = std::max(std::abs(n.Position().y), 1.0f);
  n.SetPosition(n.Position() + (right * pan.x + flat * pan.y) * scale + forward * (zoom * scale));
}

int EditorView::Run(const EditorViewOptions& options) {
  Load(options.Scene);
  // The overview looks along the whole course: fog would hide its far end.
  RenderSettings::Current().Fog = false;
  Camera* cam = PlaceOverviewCamera();
  Gizmos::SetEnabled(options.Gizmos);
  RenderSystem::SetDrawGizmos(options.Gizmos);

  DisplayOptions display;
  display.Headless = options.Headless;
  display.Fullscreen = options.Fullscreen;
  display.Screenshot = options.Screenshot;
  DisplayLoop loop(display);
  if (!loop.IsWindowed() && options.Screenshot.empty()) {
    std::fprintf(stderr, "quarry-editor: view has no window to show the level in; give --screenshot FILE\n");
    return 1;
  }
  long long frames = 0;
  glm::vec2 lastTouch(0.0f);
  bool touching = false;
  while (!loop.QuitRequested()) {
    if (options.Frames >= 0 && frames >= options.Frames) break;
    if (!loop.IsWindowed() && frames >= 1) break;
    const float dt = loop.BeginFrame();
    if (loop.QuitRequested()) break;
    glm::vec2 pan = Input::KeyAxis() * (dt * 0.8f);
    // A dragged finger (or mouse) pulls the ground along with it.
    const auto& touches = Input::Touches();
    if (!touches.empty()) {
      if (touching) pan -= (touches[0].Position - lastTouch) / 600.0f;
      lastTouch = touches[0].Position;
      touching = true;
    } else {
      touching = false;
    }
    MoveCamera(*cam, pan, Input::WheelSteps() * 0.1f);
    Engine::Frame(dt);
    loop.EndFrame();
    ++frames;
  }
  return loop.Finish() ? 0 : 1;
}

}  // namespace qr
