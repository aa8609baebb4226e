/*
 * Routes the events of a level to the widgets of its overlay. Start clears the fade screen and
 * waits for LevelStarted, which brings the restart button in; FinishLevel takes it out and opens
 * the finish panel, and ShowWinner may then rewrite that panel's info line. Both ways out, Restart
 * and PressFinishedButton, share the _leaving flag, so the first one taken shuts the other.
 * Widgets are checked for null before use, so a scene may lack some of them.
 */
#include "interface/GameInInterface.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "interface/BlackScreen.hpp"
#include "interface/DropZoneArrow.hpp"
#include "interface/FullMessage.hpp"
#include "interface/RestartButton.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "progression/LevelMaster.hpp"
#include "progression/SdkMaster.hpp"

namespace qr {

namespace {
// "0:42", "12:05".
std::string ClockText(int seconds) {
  // A negative time counts as zero. For 65 the parts are 1 and 5, and the added zero gives "1:05".
  seconds = std::max(seconds, 0);
  const int s = seconds % 60;
  return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}
}  // namespace

void GameInInterface::Awake() {
  _instance = this;
  MakeCurrent();
}

void GameInInterface::OnDestroy() {
  // A newer overlay may have taken the place already; clearing it then would lose that one.
  if (_instance == this) _instance = nullptr;
  Release();
}

void GameInInterface::Start() {
  // The fade screen is stored switched off so the level can be seen while editing.
  if (_blackScreen) _blackScreen->Object()->SetActive(true);
  LevelMaster* master = LevelMaster::Instance();
  if (master && _levelNumberText) _levelNumberText->SetText("LEVEL " + std::to_string(master->GetCurrentLevelFrom1()));
  // Comes after the switch above, since the fade needs its element on.
  PlayBlackScreenAnim(BlackScreenReason::LevelStart);
  if (master) master->LevelStarted.Subscribe(this, &GameInInterface::OnLevelStarted);
}

void GameInInterface::OnLevelStarted() {
  if (_restartButton) _restartButton->Open();
}

void GameInInterface::SetDropZone(const glm::vec3& world) {
  if (_dropZoneArrow) _dropZoneArrow->SetTarget(world);
}

void GameInInterface::ClearDropZone() {
  if (_dropZoneArrow) _dropZoneArrow->ClearTarget();
}

void GameInInterface::SetFullness(float fullness) {
  if (_fullnessBar) _fullnessBar->SetFillAmount(fullness);
}

void GameInInterface::PlayFullnessMessage(Node* pivot) {
  if (_fullMessage) _fullMessage->StartAnimation(pivot);
}

void GameInInterface::CloseFullnessMessage() {
  if (_fullMessage) _fullMessage->Deactivate();
}

void GameInInterface::PlayBlackScreenAnim(BlackScreenReason reason) {
  if (!_blackScreen) return;
  switch (reason) {
    case BlackScreenReason::LevelStart:
      // At 30 frames per second of duration, 0.6 makes 18 frames.
      _blackScreen->Animate(0.0f, FadeDuration);
      break;
    case BlackScreenReason::LevelEnd:
      _blackScreen->Animate(1.0f, FadeDuration);
      break;
  }
}

void GameInInterface::FinishLevel(bool win) {
  if (_restartButton) _restartButton->Close();
  if (_finishPanelAnim) _finishPanelAnim->Play(win ? "FinishPanel_win" : "FinishPanel_lose");
  if (_finishedButtonText) _finishedButtonText->SetText(win ? "NEXT" : "RESTART");
  if (_finishedResultText) _finishedResultText->SetText(win ? "FINISHED!" : "FAILED!");
  // Kept for ShowWinner, which has to come after this call: earlier it would show the time stored
  // before, and its line would be overwritten below.
  _finishSeconds = SdkMaster::LevelDuration();
  if (_finishedInfoText) _finishedInfoText->SetText("TIME " + ClockText(_finishSeconds));
}

void GameInInterface::ShowWinner(const std::string& name) {
  std::string upper = name;
  // toupper is undefined for most negative values, which a plain char can hold for bytes above
  // 127, hence the cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (_finishedInfoText) _finishedInfoText->SetText(upper + " WON \xC2\xB7 " + ClockText(_finishSeconds));
}

void GameInInterface::Restart() {
  LevelMaster* master = LevelMaster::Instance();
  // A second tap during the fade would report a second restart; a tap on the button while it
  // slides out after the finish would report a restart of a level already reported.
  if (_leaving || !master || master->Completed()) return;
  _leaving = true;
  PlayBlackScreenAnim(BlackScreenReason::LevelEnd);
  master->ReloadLevel();
}

// Unlike Restart, this doesn't ask whether the level has completed, since the finish panel's
// button is there for use after that.
void GameInInterface::PressFinishedButton() {
  LevelMaster* master = LevelMaster::Instance();
  // One scene load per level: a second tap would queue another.
  if (_leaving || !master) return;
  _leaving = true;
  PlayBlackScreenAnim(BlackScreenReason::LevelEnd);
  master->LoadLevel();
}

void GameInInterface::Fields(FieldVisitor& v) {
  v.Field("_fullnessBar", _fullnessBar);
  v.Field("_fullMessage", _fullMessage);
  v.Field("_blackScreen", _blackScreen);
  v.Field("_finishPanelAnim", _finishPanelAnim);
  v.Field("_restartButton", _restartButton);
  v.Field("_finishedResultText", _finishedResultText);
  v.Field("_finishedButtonText", _finishedButtonText);
  v.Field("_levelNumberText", _levelNumberText);
  v.Field("_finishedInfoText", _finishedInfoText);
  v.Field("_dropZoneArrow", _dropZoneArrow);
}

}  // namespace qr
