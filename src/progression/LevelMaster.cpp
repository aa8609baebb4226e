#include "progression/LevelMaster.hpp"

#include "progression/FinishPanel.hpp"
#include "progression/LevelFinishedResult.hpp"
#include "progression/LevelManager.hpp"
#include "progression/SaveMaster.hpp"
#include "progression/SdkMaster.hpp"

namespace qr {

void LevelMaster::Awake() {
  _instance = this;
  SaveMaster::LoadData();
}

// Reported when the scene begins, not at the first touch: the duration counts from here.
void LevelMaster::Start() { SdkMaster::SendLevelStartedEvent(); }

void LevelMaster::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void LevelMaster::StartLevel() {
  if (LevelStarted.HasSubscribers()) LevelStarted.Raise();
}

void LevelMaster::FinishLevel(bool win) {
  if (_completed) return;
  // The report goes first so it carries the number of the level just played.
  if (win) {
    SdkMaster::SendLevelFinishedEvent(LevelFinishedResult::win);
    if (LevelManager* manager = LevelManager::Instance()) manager->SaveProgress();
  } else {
    SdkMaster::SendLevelFinishedEvent(LevelFinishedResult::lose);
  }
  _completed = true;
  if (FinishPanel* panel = FinishPanel::Current()) panel->FinishLevel(win);
  if (LevelCompleted.HasSubscribers()) LevelCompleted.Raise(win);
}

void LevelMaster::LoadLevel() { Invoke("StartLoadingLevel", LoadDelay, &LevelMaster::StartLoadingLevel); }

void LevelMaster::ReloadLevel() {
  SdkMaster::SendLevelFinishedEvent(LevelFinishedResult::manual_restart);
  Invoke("StartLoadingLevel", LoadDelay, &LevelMaster::StartLoadingLevel);
}

int LevelMaster::GetCurrentLevelFrom1() const { return SaveMaster::SaveFile().CurrentLevel + 1; }

void LevelMaster::StartLoadingLevel() {
  if (LevelManager* manager = LevelManager::Instance()) manager->LoadLevel();
}

}  // namespace qr
