#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/Curve.hpp"
#include "platform/core/Node.hpp"

namespace qr {

class FieldVisitor;
class ClipPlayer;

// One effect of an animator parameter, as the content defines it.
// Float parameters: the target node's local pose moves from its rest pose by Offset, Euler
// and ScaleBy times Weight(value). Bool parameters: while true, ClipWhenTrue plays on the
// player (looping if the clip loops); when it turns false, ClipWhenFalse plays (if set).
struct AnimatorBinding {
  std::string Parameter;
  Node* Target = nullptr;  // nullptr: the animator's own node
  glm::vec3 Offset{0.0f};
  glm::vec3 Euler{0.0f};
  glm::vec3 ScaleBy{0.0f};
  Curve Weight;  // parameter value -> weight; no keys: the value itself
  ClipPlayer* Player = nullptr;
  std::string ClipWhenTrue;
  std::string ClipWhenFalse;
  // Seconds of oscillation period for float bindings (0: none): the offset swings as
  // sin(2π t / Period) × weight, so a "shaking" value shows as a shake.
  float Period = 0.0f;
  void Fields(FieldVisitor& v);
};

// Named bool and float parameters whose effects on the object's pose and clips the content
// defines through bindings. The float effects are looks: a run that draws nothing skips them.
class Animator : public Component {
  QR_COMPONENT(Animator)
 public:
  void SetBool(const std::string& name, bool value);
  void SetFloat(const std::string& name, float value);
  // Value of a parameter; false / 0 when never set.
  bool GetBool(const std::string& name) const;
  float GetFloat(const std::string& name) const;

  std::vector<AnimatorBinding>& Bindings() { return _bindings; }

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  struct Param {
    std::string Name;
    float Value = 0.0f;
    bool IsBool = false;
  };
  struct Rest {
    Node* NodePtr = nullptr;
    glm::vec3 Position{0.0f};
    glm::quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 Scale{1.0f};
  };
  Param* FindParam(const std::string& name);
  const Param* FindParam(const std::string& name) const;
  void OnBoolChanged(const std::string& name, bool value);
  std::vector<AnimatorBinding> _bindings;
  std::vector<Param> _params;
  std::vector<Rest> _rest;
  float _time = 0.0f;
  bool _restTaken = false;
};

}  // namespace qr
