/*
 * Turns keyed tracks into poses. Apply samples each track at one time through Evaluate and writes
 * the result to the track's target, or to the owner when it has none. Nothing is remembered
 * between calls, so the caller keeps the clock and does any looping before it calls Apply.
 */
#include "platform/render/AnimationClip.hpp"

#include <algorithm>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "platform/render/Tintable.hpp"

namespace qr {

void ClipKey::Fields(FieldVisitor& v) {
  v.Field("Time", Time);
  v.Field("Value", Value);
}

void ClipTrack::Fields(FieldVisitor& v) {
  v.Field("Target", Target);
  v.Field("Property", Property);
  v.Field("Keys", Keys);
}

void AnimationClip::Fields(FieldVisitor& v) {
  v.Field("Name", Name);
  v.Field("Length", Length);
  v.Field("Loop", Loop);
  v.Field("Tracks", Tracks);
}

// Times outside the keys return the nearest end value, so past these checks the search finds a key
// with another one before it.
glm::vec4 ClipTrack::Evaluate(float time) const {
  if (Keys.empty()) return glm::vec4(0.0f);
  if (time <= Keys.front().Time) return Keys.front().Value;
  if (time >= Keys.back().Time) return Keys.back().Value;
  // First key later than time; keys are expected in time order.
  auto it = std::upper_bound(Keys.begin(), Keys.end(), time,
                             [](float t, const ClipKey& k) { return t < k.Time; });
  const ClipKey& b = *it;
  const ClipKey& a = *(it - 1);
  // Active holds the earlier key's value until the next key. The time comparison keeps the
  // division below from a zero or negative span if keys are out of order.
  if (Property == ClipProperty::Active || b.Time <= a.Time) return a.Value;
  // Keys of 10 at 1 s and 20 at 3 s give f = 0.25 and the value 12.5 at 1.5 s. Euler angles blend
  // the same way, per number, so 350 to 10 degrees turns back through 180.
  float f = (time - a.Time) / (b.Time - a.Time);
  return a.Value + (b.Value - a.Value) * f;
}

namespace {
// Looks for a Tintable before a mesh material, the same order as SetColour, so Alpha reads and
// writes the same thing. Returns false and leaves out untouched when there is neither.
bool GetColour(SceneObject& o, glm::vec4& out) {
  if (auto* t = o.GetComponent<Tintable>()) {
    out = t->GetTint();
    return true;
  }
  if (auto* r = o.GetComponent<MeshRenderer>(); r && r->GetMaterial(0)) {
    out = r->GetMaterial(0)->Colour;
    return true;
  }
  return false;
}
void SetColour(SceneObject& o, const glm::vec4& c) {
  if (auto* t = o.GetComponent<Tintable>()) {
    t->SetTint(c);
  } else if (auto* r = o.GetComponent<MeshRenderer>(); r && r->MaterialCount() > 0) {
    // Own copy, so a clip on one object never recolours every user of the material.
    r->MaterialInstance(0).Colour = c;
  }
}
}  // namespace

void AnimationClip::Apply(float time, SceneObject& owner) const {
  for (const ClipTrack& track : Tracks) {
    if (track.Keys.empty()) continue;
    SceneObject& target = track.Target ? *track.Target : owner;
    if (target.IsDestroyed()) continue;
    glm::vec4 v = track.Evaluate(time);
    Node& n = target.GetNode();
    switch (track.Property) {
      case ClipProperty::LocalPosition: n.SetLocalPosition(glm::vec3(v)); break;
      case ClipProperty::LocalRotation: n.SetLocalRotation(MathUtil::EulerToQuat(glm::vec3(v))); break;
      case ClipProperty::LocalScale: n.SetLocalScale(glm::vec3(v)); break;
      case ClipProperty::Active: {
        bool on = v.x > 0.5f;
        // Clips are applied repeatedly, so SetActive is called only on a real change.
        if (target.ActiveSelf() != on) target.SetActive(on);
        break;
      }
      case ClipProperty::Colour: SetColour(target, v); break;
      case ClipProperty::Alpha: {
        glm::vec4 c;
        if (GetColour(target, c)) {
          c.a = v.x;
          SetColour(target, c);
        }
        break;
      }
    }
  }
}

}  // namespace qr
