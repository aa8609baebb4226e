#include "tractors/TractorNickname.hpp"

#include <utility>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"

namespace qr {

void TractorNickname::Init(int type) {
  if (type != 0) {
    const int n = static_cast<int>(_nicknames.size());
    _nick = n > 0 ? _nicknames[static_cast<std::size_t>(Random::Range(0, n))] : std::string();
  } else {
    _nick = PlayerName;
  }
  if (_cloudImage && type >= 0 && static_cast<std::size_t>(type) < _colors.size())
    _cloudImage->SetColour(_colors[static_cast<std::size_t>(type)]);
  if (_nicknameText) _nicknameText->SetText(_nick);
  Camera* cam = Camera::Main();
  _cam = cam ? &cam->GetNode() : nullptr;
}

void TractorNickname::CustomUpdate() {
  if (!_canvas || !_cam) return;
  _canvas->SetRotation(MathUtil::FromToRotation(_canvasLookDir, _cam->Position() - _canvas->Position()));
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
