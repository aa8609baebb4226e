#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.hpp"

namespace qr {

// Small coloured boxes or quads thrown out from the node in world space: a burst on Play(),
// and a stream while Rate > 0 for Duration seconds (looping if Loop).
class ParticleEffect : public Component {
  QR_COMPONENT(ParticleEffect)
 public:
  enum class Shape { Box, Quad };

  // Settings.
  int Burst = 20;             // particles emitted at once by Play()
  float Rate = 0.0f;          // particles per second while playing
  float Duration = 1.0f;      // seconds of emission
  bool Loop = false;
  bool PlayOnStart = false;
  float Speed = 4.0f;         // start speed, units per second
  float SpeedRandom = 0.5f;   // ± fraction of Speed
  float Spread = 30.0f;       // cone half-angle in degrees around the node's up axis
  float Gravity = 9.81f;      // downward acceleration
  float Lifetime = 1.0f;      // seconds
  float StartSize = 0.2f;
  float EndSize = 0.0f;
  glm::vec4 StartColour{1.0f};
  glm::vec4 EndColour{1.0f, 1.0f, 1.0f, 0.0f};
  Shape ParticleShape = Shape::Box;

  struct Particle {
    glm::vec3 Position;
    glm::vec3 Velocity;
    float Age;
    float Life;
    glm::vec3 Spin;
  };

  // Starts emitting from the node's current position: the burst at once, then the stream.
  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  bool IsEmitting() const { return _emitting; }
  // True while emitting or while particles are alive.
  bool IsAlive() const { return _emitting || !_particles.empty(); }
  const std::vector<Particle>& Particles() const { return _particles; }
  // Size and colour of a particle at its age.
  float SizeAt(const Particle& p) const;
  glm::vec4 ColourAt(const Particle& p) const;
  // Moves the simulation on by dt (Update does this with the frame time).
  void Simulate(float dt);

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Emit(int count);
  std::vector<Particle> _particles;
  bool _emitting = false;
  float _emitTime = 0.0f;
  float _emitCarry = 0.0f;
  int _registry = -1;
};

}  // namespace qr
