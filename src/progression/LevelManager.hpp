#pragma once
#include <optional>

#include "platform/core/Behaviour.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "progression/Save.hpp"

namespace qr {

// Knows which level is to be played, maps level numbers to scenes of the build and loads
// them. Lives in scene 0 and survives every later load.
class LevelManager : public Behaviour {
  QR_COMPONENT(LevelManager)
 public:
  // Scene 0 and at least two levels: numbers past the build map to scenes 2 and above.
  static constexpr int MinimumSceneCount = 3;
  // The largest level number; winning it plays it again.
  static constexpr int LastLevel = Save::MaxCurrentLevel + 1;

  // The single manager, or nullptr when a level scene runs without scene 0.
  static LevelManager* Instance() { return _instance; }
  // Launch mode the next manager takes instead of its stored one (the command line's).
  static inline std::optional<int> LaunchModeOverride;

  // The level to play: the saved progress in normal play, the test level in a test launch.
  int CurrentLevel() const { return IsTestLaunch() ? _currentTestLevel : _currentLevel; }
  int LaunchMode() const { return _level; }

  // Asks for the scene of the current level (loaded between frames).
  void LoadLevel();
  // Records a won level: saved in normal play, in memory only in a test launch.
  void SaveProgress();

  void Fields(FieldVisitor& v) override { v.Field("_level", _level); }
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  bool IsTestLaunch() const { return _level > 0; }
  // Build index of a level number; past the last scene a draw seeded from the number.
  int SelectLevel(int number) const;
  // The scene a win on the current level leads to, drawn without moving the shared generator.
  int SceneAfterAWin() const;

  static inline LevelManager* _instance = nullptr;

  // 0: normal play; > 0: test launch of that level; < 0: normal play resetting the file to 1.
  int _level = 0;
  int _currentLevel = 1;
  int _currentTestLevel = 0;
};

}  // namespace qr
