#pragma once

namespace qr {

// The overlay that shows a level's result. The in-game interface implements it and makes
// itself the current panel; LevelMaster calls it when the level finishes.
class FinishPanel {
 public:
  // The panel of the current scene, or nullptr when the scene has none.
  static FinishPanel* Current() { return _current; }

  // Shows the finish panel for a won or lost level. Called once per level, before the
  // level's LevelCompleted event.
  virtual void FinishLevel(bool win) = 0;

 protected:
  FinishPanel() = default;
  virtual ~FinishPanel() { Release(); }
  // The implementer calls this when it is created; the last one made is current.
  void MakeCurrent() { _current = this; }
  // And this when it is destroyed, so no call reaches a dead panel.
  void Release() {
    if (_current == this) _current = nullptr;
  }

 private:
  static inline FinishPanel* _current = nullptr;
};

}  // namespace qr
