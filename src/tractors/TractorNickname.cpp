#include "tractors/TractorNickname.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderSystem.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/UiRect.hpp"
#include "platform/ui/Text.hpp"

namespace qr {

void TractorNickname::Init(int type) {
  if (type != 0) {
    const int n = static_cast<int>(_nicknames.size());
    // One draw whatever the others show, so the shared generator runs as it always has.
    int k = n > 0 ? Random::Range(0, n) : 0;
    auto shown = [this](const std::string& name) {
      for (TractorNickname* other : Scene::FindObjectsOfType<TractorNickname>())
        if (other != this && other->_nick == name) return true;
      return false;
    };
    for (int tried = 0; tried < n && shown(_nicknames[static_cast<std::size_t>(k)]); ++tried) k = (k + 1) % n;
    _nick = n > 0 ? _nicknames[static_cast<std::size_t>(k)] : std::string();
  } else {
    _nick = PlayerName;
  }
  if (_cloudImage && type >= 0 && static_cast<std::size_t>(type) < _colors.size())
    _cloudImage->SetColour(_colors[static_cast<std::size_t>(type)]);
  if (_nicknameText) _nicknameText->SetText(_nick);
  Camera* cam = Camera::Main();
  _camera = cam;
  _cam = cam ? &cam->GetNode() : nullptr;
  if (_canvas) _canvasHome = _canvas->LocalPosition();
}

void TractorNickname::CustomUpdate() {
  // The label's placement only feeds the picture; a run that is never drawn leaves it home.
  if (!_canvas || !_cam || RenderSystem::Unseen()) return;
  _canvas->SetLocalPosition(_canvasHome);
  _canvas->SetRotation(MathUtil::FromToRotation(_canvasLookDir, _cam->Position() - _canvas->Position()));
  // A moved label faces the camera from its new place, which changes its width on screen a
  // little: a second pass takes up the rest.
  for (int pass = 0; pass < 2 && KeepOnScreen(); ++pass)
    _canvas->SetRotation(MathUtil::FromToRotation(_canvasLookDir, _cam->Position() - _canvas->Position()));
}

bool TractorNickname::KeepOnScreen() {
  if (!_camera || !_cloudImage) return false;
  glm::vec2 lo, hi;
  if (!_cloudImage->Rect().DrawnScreenRect(*_camera, lo, hi)) return false;
  const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
  // A tractor out of view takes its label along rather than leave it pinned to the edge.
  const glm::vec3 tractor = _camera->WorldToScreenPoint(GetNode().Position());
  if (tractor.z <= 0.0f || tractor.x < 0.0f || tractor.x > screen.x || tractor.y < 0.0f || tractor.y > screen.y)
    return false;
  glm::vec2 shift(0.0f);  // pixels
  if (hi.x - lo.x <= screen.x) shift.x = lo.x < 0.0f ? -lo.x : std::min(0.0f, screen.x - hi.x);
  if (hi.y - lo.y <= screen.y) shift.y = lo.y < 0.0f ? -lo.y : std::min(0.0f, screen.y - hi.y);
  if (glm::all(glm::lessThan(glm::abs(shift), glm::vec2(0.5f)))) return false;
  // Across the view at the label's own depth: how many pixels one world unit moves it.
  const glm::vec3 at = _canvas->Position();
  const glm::vec3 right = _cam->Rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 up = _cam->Rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
  const glm::vec3 p0 = _camera->WorldToScreenPoint(at);
  const float perRight = _camera->WorldToScreenPoint(at + right).x - p0.x;
  const float perUp = _camera->WorldToScreenPoint(at + up).y - p0.y;
  glm::vec3 move(0.0f);
  if (std::abs(perRight) > 1e-4f) move += right * (shift.x / perRight);
  if (std::abs(perUp) > 1e-4f) move += up * (shift.y / perUp);
  _canvas->SetPosition(at + move);
  return true;
}

void TractorNickname::SetUp(Text* nicknameText, Image* cloudImage, Node* canvas, const glm::vec3& canvasLookDir,
                            std::vector<glm::vec4> colors, std::vector<std::string> nicknames) {
  _nicknameText = nicknameText;
  _cloudImage = cloudImage;
  _canvas = canvas;
  _canvasLookDir = canvasLookDir;
  _colors = std::move(colors);
  _nicknames = std::move(nicknames);
}

void TractorNickname::Fields(FieldVisitor& v) {
  v.Field("_nicknameText", _nicknameText);
  v.Field("_cloudImage", _cloudImage);
  v.Field("_canvas", _canvas);
  v.Field("_canvasLookDir", _canvasLookDir);
  v.Field("_colors", _colors);
  v.Field("_nicknames", _nicknames);
}

}  // namespace qr
