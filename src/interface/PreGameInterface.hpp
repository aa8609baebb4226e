#pragma once
#include "platform/core/Component.hpp"

namespace qr {

class TutorialScreen;

// Opens every level scene with the tutorial screen over the play area.
class PreGameInterface : public Component {
  QR_COMPONENT(PreGameInterface)
 public:
  TutorialScreen* GetTutorialScreen() const { return _tutorialScreen; }
  void SetTutorialScreen(TutorialScreen* screen) { _tutorialScreen = screen; }

  void Fields(FieldVisitor& v) override;
  // Switches the tutorial screen's element on; it is stored off so the level can be seen
  // while editing.
  void Start() override;

 private:
  TutorialScreen* _tutorialScreen = nullptr;
};

}  // namespace qr
