#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

// Root of an overlay tree. A screen canvas covers the display, laid out in units of a
// 1080 x 1920 reference scaled by the display width; a world canvas is drawn in the 3D scene
// at its node (one canvas unit = one local unit of the node, so scale the node down).
class Canvas : public Component {
  QR_COMPONENT(Canvas)
 public:
  static constexpr float ReferenceWidth = 1080.0f;
  static constexpr float ReferenceHeight = 1920.0f;

  bool WorldSpace = false;
  int SortOrder = 0;  // screen canvases draw in rising order

  // Display pixels per canvas unit for screen canvases (display width / 1080).
  static float ScaleFactor();
  // Size of the screen canvas in canvas units (1080 wide, height from the display's shape).
  static glm::vec2 ScreenCanvasSize();

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _registry = -1;
};

}  // namespace qr
