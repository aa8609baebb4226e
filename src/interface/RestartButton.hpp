#pragma once
#include <string>

#include "platform/core/Component.hpp"

namespace qr {

class ClipPlayer;

// Brings the restart button in and takes it out with two named clips.
class RestartButton : public Component {
  QR_COMPONENT(RestartButton)
 public:
  // Plays the clip named by the enter setting.
  void Open();
  // Plays the clip named by the close setting, once the button has come in: the clip
  // switches the button on at its start, so on a button that never came in it would flash.
  void Close();
  bool IsOpen() const { return _open; }

  const std::string& EnterAnim() const { return _enterAnim; }
  const std::string& CloseAnim() const { return _closeAnim; }

  void Fields(FieldVisitor& v) override;

 private:
  // The clip player: the stored one, else the one on this object (kept from then on).
  ClipPlayer* Anim();

  std::string _enterAnim;
  std::string _closeAnim;
  ClipPlayer* _animation = nullptr;
  bool _open = false;
};

}  // namespace qr
