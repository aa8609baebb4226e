/*
 * Runs a small particle simulation on the CPU and keeps the live particles in a vector that
 * drawing can read. Play emits the burst and opens the stream; Update then calls Simulate each
 * frame, which moves and ages particles, drops the expired ones and emits new ones. Once nothing
 * is alive or emitting, Update idles the component, and Play wakes it. Enabling and disabling only
 * add it to or take it from RenderSystem's list.
 */
#include "platform/render/ParticleEffect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"
#include "platform/core/SceneObject.hpp"
#include "platform/core/Time.hpp"
#include "platform/render/RenderSystem.hpp"

namespace qr {

namespace {
// Effects draw their own numbers so that showing one never shifts the game's shared sequence.
std::uint32_t g_state = 0x9E3779B9u;
// A xorshift step: a non-zero state never reaches zero. The low 24 bits over 0xFFFFFF give 0 to 1,
// both ends included, and fit a float exactly.
float Next01() {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return static_cast<float>(g_state & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}
}  // namespace

void ParticleEffect::Play() {
  SetUpdateIdle(false);
  _emitting = true;
  _emitTime = 0.0f;
  _emitCarry = 0.0f;
  Emit(Burst);
  // Without a rate there is no stream, so the effect counts as alive only while burst particles
  // last.
  if (Rate <= 0.0f) _emitting = false;
}

void ParticleEffect::Stop() { _emitting = false; }

void ParticleEffect::Emit(int count) {
  // Particles are only looked at; a run that draws nothing has none.
  if (RenderSystem::Unseen()) return;
  const Node& n = GetNode();
  glm::vec3 origin = n.Position();
  glm::quat rot = n.Rotation();
  float spread = std::clamp(Spread, 0.0f, 180.0f) * MathUtil::Deg2Rad;
  for (int i = 0; i < count; ++i) {
    // Uniform over the cap of the cone around local up.
    float cosA = 1.0f - Next01() * (1.0f - std::cos(spread));
    // Rounding can push cosA * cosA just above 1, and the max keeps the root from giving NaN.
    float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    float phi = Next01() * 2.0f * MathUtil::Pi;
    glm::vec3 dir(sinA * std::cos(phi), cosA, sinA * std::sin(phi));
    // Speed 4 with SpeedRandom 0.5 gives 2 to 6.
    float speed = Speed * (1.0f + SpeedRandom * (Next01() * 2.0f - 1.0f));
    Particle p;
    p.Position = origin;
    p.Velocity = rot * dir * speed;
    p.Age = 0.0f;
    // Lifetime 1 gives 0.8 to 1.2 seconds. The floor keeps Life above zero, since SizeAt and
    // ColourAt divide by it.
    p.Life = std::max(0.01f, Lifetime * (0.8f + 0.4f * Next01()));
    p.Spin = glm::vec3(Next01(), Next01(), Next01()) * 360.0f;
    _particles.push_back(p);
  }
}

void ParticleEffect::Simulate(float dt) {
  if (dt <= 0.0f || (RenderSystem::Unseen() && _particles.empty() && !_emitting)) return;
  for (auto& p : _particles) {
    p.Age += dt;
    p.Velocity.y -= Gravity * dt;
    p.Position += p.Velocity * dt;
  }
  _particles.erase(std::remove_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.Age >= p.Life; }),
                   _particles.end());
  // Emission follows the move, so new particles are first shown at the node with age 0.
  if (_emitting) {
    _emitTime += dt;
    // Only the part of the step inside Duration emits: with Duration 1, a 0.1 step starting at
    // 0.95 counts as 0.05.
    float active = std::min(dt, std::max(0.0f, Duration - (_emitTime - dt)));
    _emitCarry += Rate * active;
    // Whole particles are emitted and the fraction waits: at Rate 20 and dt 0.016 each step adds
    // 0.32, so the fourth reaches 1.28, emits one and keeps 0.28.
    int n = static_cast<int>(_emitCarry);
    _emitCarry -= static_cast<float>(n);
    Emit(n);
    if (_emitTime >= Duration) {
      if (Loop) _emitTime = 0.0f;
      else _emitting = false;
    }
  }
}

float ParticleEffect::SizeAt(const Particle& p) const {
  return MathUtil::Lerp(StartSize, EndSize, p.Age / p.Life);
}

glm::vec4 ParticleEffect::ColourAt(const Particle& p) const {
  return MathUtil::Lerp(StartColour, EndColour, p.Age / p.Life);
}

void ParticleEffect::Start() {
  if (PlayOnStart) Play();
}

void ParticleEffect::Update() {
  Simulate(Time::DeltaTime());
  // With nothing alive and nothing to emit a step changes nothing until the next Play.
  if (_particles.empty() && !_emitting) SetUpdateIdle(true);
}

void ParticleEffect::OnEnable() {
  // A negative _registry means not registered, which prevents a second registration.
  if (_registry < 0) _registry = RenderSystem::RegisterParticles(this);
}

void ParticleEffect::OnDisable() {
  if (_registry >= 0) {
    RenderSystem::UnregisterParticles(this, _registry);
    _registry = -1;
  }
}

void ParticleEffect::Fields(FieldVisitor& v) {
  v.Field("Burst", Burst);
  v.Field("Rate", Rate);
  v.Field("Duration", Duration);
  v.Field("Loop", Loop);
  v.Field("PlayOnStart", PlayOnStart);
  v.Field("Speed", Speed);
  v.Field("SpeedRandom", SpeedRandom);
  v.Field("Spread", Spread);
  v.Field("Gravity", Gravity);
  v.Field("Lifetime", Lifetime);
  v.Field("StartSize", StartSize);
  v.Field("EndSize", EndSize);
  v.Field("StartColour", StartColour);
  v.Field("EndColour", EndColour);
  v.Field("ParticleShape", ParticleShape);
}

}  // namespace qr
