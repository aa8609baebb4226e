#pragma once
#include "platform/core/Component.hpp"

namespace qr {

class Button;
class SceneObject;
class Text;
struct GameSettings;

// The pause panel of a level: shown while the game is paused (Pause), with resume, restart
// and the settings (sound, vibration, drawing quality). Its presence in the scene is what
// lets the game pause at all.
class PausePanel : public Component {
  QR_COMPONENT(PausePanel)
 public:
  // The pause button of the top bar.
  void PauseGame();
  // Continues the level where it stopped.
  void ResumeGame();
  // Resumes, then restarts as the restart button does (reported as a manual restart).
  void RestartLevel();
  void OpenSettings();
  void CloseSettings();
  // Each flips one setting, writes the settings file and shows the new value.
  void ToggleSound();
  void ToggleVibration();
  void ToggleQuality();

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnPauseChanged(bool paused);
  void ShowSettings(const GameSettings& settings);

  SceneObject* _panel = nullptr;          // the dimmed screen with both cards, off while playing
  SceneObject* _mainCard = nullptr;       // resume, restart, settings
  SceneObject* _settingsCard = nullptr;   // the three switches and back
  Button* _restartButton = nullptr;       // off once the level has finished
  Text* _soundText = nullptr;
  Text* _vibrationText = nullptr;
  Text* _qualityText = nullptr;
};

}  // namespace qr
