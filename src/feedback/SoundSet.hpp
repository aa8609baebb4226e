#pragma once
#include <array>
#include <memory>

#include "feedback/Cue.hpp"
#include "platform/audio/Mixer.hpp"
#include "platform/audio/Sound.hpp"
#include "platform/audio/Synth.hpp"

namespace qr {

// How the game sounds: a synthesised sound for every cue with its level, the shortest time
// between two of it (so a stream of pickups rattles instead of roaring) and its bus.
class SoundSet {
 public:
  struct Entry {
    SynthPatch Patch;
    float Volume = 1.0f;
    // Game seconds; a cue asked for sooner after the last one is dropped.
    float MinInterval = 0.0f;
    AudioBus Bus = AudioBus::Game;
  };

  // The recipe of a cue.
  static const Entry& Get(Cue cue);
  // The cue's sound rendered at sampleRate; rendered once per rate and kept.
  static std::shared_ptr<const Sound> SoundOf(Cue cue, int sampleRate);

 private:
  static std::array<Entry, CueCount> Build();
  static inline std::array<std::shared_ptr<const Sound>, CueCount> _rendered;
  static inline int _renderedRate = 0;
};

}  // namespace qr
