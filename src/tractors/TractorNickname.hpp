#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"

namespace qr {

class Camera;
class Image;
class Node;
class Text;

// The name label floating over a tractor: "You" for the player, a name from the list for a
// computer tractor (no two rivals of a level alike while the list allows), on a background of
// the tractor's colour, turned to face the camera and kept inside the screen.
class TractorNickname : public Component {
  QR_COMPONENT(TractorNickname)
 public:
  // Each label checks the others' names when its tractor starts.
  static constexpr bool IndexedInScene = true;
  static constexpr const char* PlayerName = "You";

  // Chooses and shows the name; remembers the main camera. A computer tractor whose drawn
  // name another label of the scene already shows takes the next free one in the list.
  void Init(int type);
  // Turns the label's face toward the camera and, when the tractor is near a screen edge,
  // slides it across until the whole label is on screen (called by the tractor every frame).
  void CustomUpdate();

  // The settings, for a label built in code rather than read from content.
  void SetUp(Text* nicknameText, Image* cloudImage, Node* canvas, const glm::vec3& canvasLookDir,
             std::vector<glm::vec4> colors, std::vector<std::string> nicknames);

  const std::string& Nick() const { return _nick; }
  void Fields(FieldVisitor& v) override;

 private:
  Text* _nicknameText = nullptr;
  Image* _cloudImage = nullptr;
  Node* _canvas = nullptr;
  glm::vec3 _canvasLookDir{0.0f, 0.0f, -1.0f};
  std::vector<glm::vec4> _colors;
  std::vector<std::string> _nicknames;
  std::string _nick;
  Node* _cam = nullptr;
  Camera* _camera = nullptr;
  glm::vec3 _canvasHome{0.0f};  // the label's own place over the tractor

  // Moves the label across the view until it is on screen; false when it already was.
  bool KeepOnScreen();
};

}  // namespace qr
