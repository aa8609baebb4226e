/*
 * Keeps named parameters and turns them into motion in two ways. A bool that changes starts or
 * stops clips at once, through OnBoolChanged. Floats are only stored; Update reads them each
 * frame, sums the weighted effects of the bindings on a node and writes rest pose plus sum. Start
 * must have recorded the rest poses before Update does anything.
 */
#include "platform/render/Animator.hpp"

#include <cmath>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/render/ClipPlayer.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr {

void AnimatorBinding::Fields(FieldVisitor& v) {
  v.Field("Parameter", Parameter);
  v.Field("Target", Target);
  v.Field("Offset", Offset);
  v.Field("Euler", Euler);
  v.Field("ScaleBy", ScaleBy);
  v.Field("Weight", Weight);
  v.Field("Player", Player);
  v.Field("ClipWhenTrue", ClipWhenTrue);
  v.Field("ClipWhenFalse", ClipWhenFalse);
  v.Field("Period", Period);
}

Animator::Param* Animator::FindParam(const std::string& name) {
  for (auto& p : _params)
    if (p.Name == name) return &p;
  return nullptr;
}

const Animator::Param* Animator::FindParam(const std::string& name) const {
  for (const auto& p : _params)
    if (p.Name == name) return &p;
  return nullptr;
}

// Clips react to changes only, so setting the same value again does not restart them. A new
// parameter starts as false: a first call with true fires the bindings, a first call with false
// does not.
void Animator::SetBool(const std::string& name, bool value) {
  Param* p = FindParam(name);
  if (!p) {
    _params.push_back({name, 0.0f, true});
    p = &_params.back();
  }
  bool was = p->Value != 0.0f;
  p->Value = value ? 1.0f : 0.0f;
  p->IsBool = true;
  if (was != value) OnBoolChanged(name, value);
}

// Starts no clips, even if a binding with a player uses this parameter.
void Animator::SetFloat(const std::string& name, float value) {
  Param* p = FindParam(name);
  if (!p) {
    _params.push_back({name, value, false});
    return;
  }
  p->Value = value;
}

bool Animator::GetBool(const std::string& name) const {
  const Param* p = FindParam(name);
  return p && p->Value != 0.0f;
}

float Animator::GetFloat(const std::string& name) const {
  const Param* p = FindParam(name);
  return p ? p->Value : 0.0f;
}

void Animator::OnBoolChanged(const std::string& name, bool value) {
  for (auto& b : _bindings) {
    if (b.Parameter != name || !b.Player) continue;
    // Without a ClipWhenFalse the player is stopped only if it is still on this binding's
    // ClipWhenTrue, so a clip started by something else plays on.
    const std::string& clip = value ? b.ClipWhenTrue : b.ClipWhenFalse;
    if (!clip.empty()) b.Player->Play(clip);
    else if (!value && b.Player->IsPlaying(b.ClipWhenTrue)) b.Player->Stop();
  }
}

void Animator::Start() {
  // Rest poses are taken once, so float effects add to the pose the content set.
  _rest.clear();
  // Several bindings may move one node, but it gets a single rest entry, so Update writes it once
  // with their sum. A binding added later for a node not recorded here has no effect until Start
  // runs again.
  for (auto& b : _bindings) {
    Node* n = b.Target ? b.Target : &GetNode();
    bool known = false;
    for (const auto& r : _rest) known = known || r.NodePtr == n;
    if (!known) _rest.push_back({n, n->LocalPosition(), n->LocalRotation(), n->LocalScale()});
  }
  _restTaken = true;
}

void Animator::Update() {
  // The float effects are looks, so a run that draws nothing writes none of them (the
  // nodes an animator moves must carry no collider).
  if (!_restTaken || RenderSystem::Unseen()) return;
  _time += Time::DeltaTime();
  for (const Rest& r : _rest) {
    glm::vec3 offset(0.0f), euler(0.0f), scale(0.0f);
    bool touched = false;
    for (const auto& b : _bindings) {
      Node* n = b.Target ? b.Target : &GetNode();
      if (n != r.NodePtr || b.Player) continue;
      const Param* p = FindParam(b.Parameter);
      float value = p ? p->Value : 0.0f;
      // A parameter that was never set counts as 0, which a Weight curve may still map to a
      // non-zero weight.
      float w = b.Weight.Keys().empty() ? value : b.Weight.Evaluate(value);
      // With a Period of 2, the full weight is reached at 0.5 s and its negative at 1.5 s. All
      // bindings share _time, so equal periods swing together.
      if (b.Period > 0.0f) w *= std::sin(2.0f * MathUtil::Pi * _time / b.Period);
      offset += b.Offset * w;
      euler += b.Euler * w;
      scale += b.ScaleBy * w;
      // Nodes that have only clip bindings stay untouched; writing their rest pose would overwrite
      // what the clip set.
      touched = true;
    }
    if (touched)
      r.NodePtr->SetLocal(r.Position + offset, r.Rotation * MathUtil::EulerToQuat(euler), r.Scale + scale);
  }
}

void Animator::Fields(FieldVisitor& v) { v.Field("_bindings", _bindings); }

}  // namespace qr
