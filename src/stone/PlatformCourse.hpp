#pragma once
#include <vector>

namespace qr {

class SceneObject;
class StoneGenerator;

// The platforms of the loaded level in course order, as the level's constructor holds them.
// A chunk that has lost its field finds one through this, without the stone field depending
// on the construction code that implements it.
class PlatformCourse {
 public:
  virtual ~PlatformCourse() = default;
  // Platform objects in course order; entries may be empty.
  virtual const std::vector<SceneObject*>& CoursePlatforms() const = 0;
  // The stone field of one platform object, or nullptr when it has none.
  virtual StoneGenerator* FieldOf(const SceneObject* platform) const = 0;

  // The course of the loaded level, or nullptr.
  static PlatformCourse* Current() { return _current; }
  static void SetCurrent(PlatformCourse* course) { _current = course; }
  // Forgets the course when it is the one given (its owner going away).
  static void Forget(PlatformCourse* course) {
    if (_current == course) _current = nullptr;
  }

 private:
  static inline PlatformCourse* _current = nullptr;
};

}  // namespace qr
