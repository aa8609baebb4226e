#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qr {

class FieldVisitor;
class SceneObject;

// What a track of a clip drives on its target object.
enum class ClipProperty {
  LocalPosition,  // xyz
  LocalRotation,  // xyz: Euler degrees
  LocalScale,     // xyz
  Active,         // x > 0.5: object on
  Colour,         // rgba of the target's Image, Text, Sprite or first mesh material (own copy)
  Alpha,          // x: alpha only, same targets
};

struct ClipKey {
  float Time = 0.0f;
  glm::vec4 Value{0.0f};
  void Fields(FieldVisitor& v);
};

// Keys of one property of one object; values between keys are interpolated linearly
// (Active steps), and hold beyond the first and last key.
struct ClipTrack {
  SceneObject* Target = nullptr;  // nullptr: the player's own object
  ClipProperty Property = ClipProperty::LocalPosition;
  std::vector<ClipKey> Keys;
  void Fields(FieldVisitor& v);
  glm::vec4 Evaluate(float time) const;
};

// A named clip: tracks played together over Length seconds, looping or holding the last pose.
struct AnimationClip {
  std::string Name;
  float Length = 1.0f;
  bool Loop = false;
  std::vector<ClipTrack> Tracks;
  void Fields(FieldVisitor& v);
  // Writes every track's value at time onto its target (owner: the player's object).
  void Apply(float time, SceneObject& owner) const;
};

}  // namespace qr
