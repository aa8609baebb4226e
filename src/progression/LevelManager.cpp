#include "progression/LevelManager.hpp"

#include <algorithm>

#include "platform/core/Random.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/SceneManager.hpp"
#include "progression/SaveMaster.hpp"

namespace qr {

void LevelManager::Awake() {
  _instance = this;
  // A loss plays the same scene again, which is kept; a win moves on, through a draw past
  // the build.
  SceneManager::ExpectedNext = [](int) { return _instance ? _instance->SceneAfterAWin() : -1; };
  if (LaunchModeOverride) _level = *LaunchModeOverride;
  Scene::MarkPersistent(Object());
  SaveMaster::LoadData();
}

void LevelManager::Start() {
  if (_level <= 0) _currentLevel = SaveMaster::SaveFile().CurrentLevel + 1;
  else _currentTestLevel = _level;
  LoadLevel();
}

void LevelManager::OnDestroy() {
  if (_instance != this) return;
  _instance = nullptr;
  SceneManager::ExpectedNext = nullptr;
}

void LevelManager::LoadLevel() {
  if (_level < 0) {
    SaveMaster::SaveFile().CurrentLevel = 1;
    SaveMaster::SaveData();
  }
  const int number = _level < 1 ? _currentLevel : _currentTestLevel;
  SceneManager::LoadScene(SelectLevel(number));
}

void LevelManager::SaveProgress() {
  // The last level that can be numbered is played again after a win: its count cannot be
  // stored, and the level after it has no number.
  if (_level <= 0) {
    SaveMaster::SaveFile().CurrentLevel = std::min(_currentLevel, Save::MaxCurrentLevel);
    if (_currentLevel < LastLevel) ++_currentLevel;
    SaveMaster::SaveData();
  } else if (_currentTestLevel < LastLevel) {
    ++_currentTestLevel;
  }
}

int LevelManager::SelectLevel(int number) const {
  const int count = SceneManager::SceneCount();
  if (number <= count - 1) return number;
  // The generator keeps this state, so the level that follows draws from the same seed too.
  // Scene 1, the first level, is never replayed.
  Random::InitState(number - count + 1);
  return Random::Range(2, count);
}

int LevelManager::SceneAfterAWin() const {
  const int number = CurrentLevel();
  const Random::State kept = Random::GetState();
  const int scene = SelectLevel(number < LastLevel ? number + 1 : number);
  Random::SetState(kept);
  return scene;
}

}  // namespace qr
