/*
 * Mirrors the game's pause state and settings on a panel. The button methods ask Pause or
 * SettingsMaster for a change and leave the display to the handlers subscribed in Start, so a
 * change made elsewhere shows up in the same way. The panel holds two cards, and OpenSettings and
 * CloseSettings swap one for the other.
 */
#include "interface/PausePanel.hpp"

#include "interface/GameInInterface.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/Pause.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/SettingsMaster.hpp"

namespace qr {

void PausePanel::Start() {
  // The subscriptions report later changes, so the present state is read here by hand.
  if (_panel) _panel->SetActive(Pause::IsPaused());
  Pause::Changed.Subscribe(this, &PausePanel::OnPauseChanged);
  SettingsMaster::Changed.Subscribe(this, &PausePanel::ShowSettings);
  ShowSettings(SettingsMaster::Current());
}

void PausePanel::OnDestroy() {
  // Nothing would be left to resume from.
  Pause::Changed.UnsubscribeOwner(this);
  SettingsMaster::Changed.UnsubscribeOwner(this);
  // The handler is already unsubscribed, so Resume won't reach it and the sound has to be released
  // here too.
  if (Pause::IsPaused()) {
    Pause::Resume();
    Audio::SetPaused(false);
  }
}

void PausePanel::OnPauseChanged(bool paused) {
  // The game's sounds hold with its clock; the panel's own taps still sound.
  Audio::SetPaused(paused);
  if (_panel) _panel->SetActive(paused);
  if (!paused) return;
  // Puts the main card back, in case the last pause ended on the settings card.
  CloseSettings();
  // After the finish only the way on of the finish panel is left.
  LevelMaster* master = LevelMaster::Instance();
  GameInInterface* ui = GameInInterface::Instance();
  // Without a level master the button goes; a missing overlay alone doesn't hide it.
  bool canRestart = master && !master->Completed() && !(ui && ui->Leaving());
  if (_restartButton) _restartButton->Object()->SetActive(canRestart);
}

void PausePanel::PauseGame() { Pause::Request(); }

void PausePanel::ResumeGame() { Pause::Resume(); }

void PausePanel::RestartLevel() {
  // Comes first and without condition: if Restart declines, the level simply goes on.
  Pause::Resume();
  if (GameInInterface* ui = GameInInterface::Instance()) ui->Restart();
}

void PausePanel::OpenSettings() {
  if (_mainCard) _mainCard->SetActive(false);
  if (_settingsCard) _settingsCard->SetActive(true);
}

void PausePanel::CloseSettings() {
  if (_settingsCard) _settingsCard->SetActive(false);
  if (_mainCard) _mainCard->SetActive(true);
}

void PausePanel::ToggleSound() {
  // The whole record is copied and one field flipped, so the other settings keep their values.
  GameSettings s = SettingsMaster::Current();
  s.Sound = !s.Sound;
  SettingsMaster::Set(s);
}

void PausePanel::ToggleVibration() {
  GameSettings s = SettingsMaster::Current();
  s.Vibration = !s.Vibration;
  SettingsMaster::Set(s);
}

void PausePanel::ToggleQuality() {
  GameSettings s = SettingsMaster::Current();
  s.Quality = s.IsHighQuality() ? GameSettings::LowQuality : GameSettings::HighQuality;
  SettingsMaster::Set(s);
}

void PausePanel::ShowSettings(const GameSettings& s) {
  if (_soundText) _soundText->SetText(s.Sound ? "SOUND: ON" : "SOUND: OFF");
  if (_vibrationText) _vibrationText->SetText(s.Vibration ? "VIBRATION: ON" : "VIBRATION: OFF");
  if (_qualityText) _qualityText->SetText(s.IsHighQuality() ? "QUALITY: HIGH" : "QUALITY: LOW");
}

void PausePanel::Fields(FieldVisitor& v) {
  v.Field("_panel", _panel);
  v.Field("_mainCard", _mainCard);
  v.Field("_settingsCard", _settingsCard);
  v.Field("_restartButton", _restartButton);
  v.Field("_soundText", _soundText);
  v.Field("_vibrationText", _vibrationText);
  v.Field("_qualityText", _qualityText);
}

}  // namespace qr
