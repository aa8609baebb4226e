#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/Sound.hpp"

namespace qr {

// Which sounds a pause holds: the game's, not the taps on the pause panel's own buttons.
enum class AudioBus { Game, Interface };

// Mixes a handful of voices into one output. Single-threaded: whoever shares it with an audio
// thread locks around every call (Audio does). Sounds are expected to carry their own
// envelopes; the mixer only adds short fades where it cuts a voice itself (a stolen voice,
// sound switched off, a pause), so nothing it does clicks.
class Mixer {
 public:
  static constexpr int DefaultVoices = 8;
  // Length of the mixer's own fades.
  static constexpr float FadeSeconds = 0.005f;
  // Output above this level is bent smoothly towards 1 instead of clipping.
  static constexpr float LimiterKnee = 0.8f;

  explicit Mixer(int sampleRate, int voices = DefaultVoices);

  // Starts a sound at volume (0..1) and playback rate (1: as recorded; higher is higher and
  // shorter). With every voice busy the oldest fades out to make room. False when nothing
  // was started: sound off, no sound, or an empty one.
  bool Play(std::shared_ptr<const Sound> sound, float volume = 1.0f, float rate = 1.0f,
            AudioBus bus = AudioBus::Game);
  // Writes frames of interleaved output for `channels` channels (the mono mix on each).
  void Mix(float* out, int frames, int channels);

  // Sound on or off. Off fades every voice out and starts nothing new.
  void SetEnabled(bool enabled);
  bool Enabled() const { return _enabled; }
  // Paused, the game's voices fade out and hold their place; resumed, they fade back in
  // and go on. Interface voices are not paused.
  void SetPaused(bool paused) { _paused = paused; }
  bool Paused() const { return _paused; }
  // Fades every voice out.
  void StopAll();

  int SampleRate() const { return _sampleRate; }
  // Voices that can sound at once (not counting those fading out).
  int Voices() const { return _voices; }
  // Voices sounding or fading out now.
  int ActiveVoices() const;
  // Sounds started since the mixer was made.
  std::uint64_t StartedCount() const { return _started; }

 private:
  struct Voice {
    std::shared_ptr<const Sound> Clip;
    double Position = 0.0;
    double Step = 1.0;
    float Volume = 1.0f;
    float Gain = 1.0f;
    AudioBus Bus = AudioBus::Game;
    bool Ending = false;
    std::uint64_t Order = 0;
    bool Active() const { return Clip != nullptr; }
  };
  Voice* FreeSlot();

  int _sampleRate;
  int _voices;
  float _fadeStep;
  std::vector<Voice> _slots;
  bool _enabled = true;
  bool _paused = false;
  std::uint64_t _started = 0;
};

}  // namespace qr
