#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/render/AnimationClip.hpp"

namespace qr {

// Plays named clips on its object and children, one at a time, in game time.
class ClipPlayer : public Component {
  QR_COMPONENT(ClipPlayer)
 public:
  // Plays the default clip from its start; false when there is none.
  bool Play();
  // Plays the clip of that name from its start (restarting it if it is playing); false when
  // there is no such clip (nothing changes).
  bool Play(const std::string& name);
  void Stop();
  bool IsPlaying() const { return _current >= 0 && _playing; }
  bool IsPlaying(const std::string& name) const;
  // Name of the clip playing or last played, or empty.
  std::string CurrentClip() const;
  float ClipTime() const { return _time; }

  const std::string& DefaultClip() const { return _defaultClip; }
  void SetDefaultClip(const std::string& name) { _defaultClip = name; }
  bool PlayOnStart() const { return _playOnStart; }
  void SetPlayOnStart(bool play) { _playOnStart = play; }
  std::vector<AnimationClip>& Clips() { return _clips; }
  AnimationClip* FindClip(const std::string& name);
  void AddClip(AnimationClip clip);

  // Advances the clip by dt seconds and writes its pose (Update does this with the frame time).
  void Advance(float dt);

  void Fields(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  std::vector<AnimationClip> _clips;
  std::string _defaultClip;
  bool _playOnStart = false;
  int _current = -1;
  float _time = 0.0f;
  bool _playing = false;
};

}  // namespace qr
