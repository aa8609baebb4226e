#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Behaviour.hpp"
#include "progression/FinishPanel.hpp"

namespace qr {

class BlackScreen;
class DropZoneArrow;
class ClipPlayer;
class FullMessage;
class Image;
class Node;
class RestartButton;
class Text;

// The overlay of a level scene: level number, fullness bar, full message, fade screen,
// restart button and finish panel. The level lifecycle and the player's tractor reach the
// overlay only through it.
class GameInInterface : public Behaviour, public FinishPanel {
  QR_COMPONENT(GameInInterface)
 public:
  enum class BlackScreenReason { LevelEnd = 0, LevelStart = 1 };

  // Seconds of the fades in and out (the scene load waits as long).
  static constexpr float FadeDuration = 0.6f;

  // The overlay of the current scene, or nullptr.
  static GameInInterface* Instance() { return _instance; }

  // Fills the bar to the player's carried share of the cargo (0..1).
  void SetFullness(float fullness);
  // Shows the full message over pivot (the player's cargo).
  void PlayFullnessMessage(Node* pivot);
  // Hides the full message.
  void CloseFullnessMessage();
  // Fades the screen clear at the level start, to black at its end; other values do nothing.
  void PlayBlackScreenAnim(BlackScreenReason reason);
  // Takes the restart button out and shows the finish panel for a won or lost level, with
  // the level's time.
  void FinishLevel(bool win) override;
  // Names the winner on the finish panel beside the level's time (the player's tractor says
  // who it was once the level has finished).
  void ShowWinner(const std::string& name);
  // The restart button: fades out and reloads the level. Once the way out is taken, or
  // after the level has finished, later presses do nothing.
  void Restart();
  // The finish panel's button: fades out and loads the level the progress says (the next
  // after a win, the same after a loss). Later presses do nothing.
  void PressFinishedButton();

  // Points the edge arrow at the player's drop zone (world) while it is out of view; the
  // player's tractor says where it is every frame.
  void SetDropZone(const glm::vec3& world);
  void ClearDropZone();

  // True once a button has started the way out of the level.
  bool Leaving() const { return _leaving; }

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnLevelStarted();

  static inline GameInInterface* _instance = nullptr;

  Image* _fullnessBar = nullptr;
  FullMessage* _fullMessage = nullptr;
  BlackScreen* _blackScreen = nullptr;
  ClipPlayer* _finishPanelAnim = nullptr;
  RestartButton* _restartButton = nullptr;
  Text* _finishedResultText = nullptr;
  Text* _finishedButtonText = nullptr;
  Text* _levelNumberText = nullptr;
  Text* _finishedInfoText = nullptr;  // who won and the level's time
  DropZoneArrow* _dropZoneArrow = nullptr;
  int _finishSeconds = 0;
  bool _leaving = false;
};

}  // namespace qr
