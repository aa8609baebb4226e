#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/Sound.hpp"

namespace qr {

// Shapes a tone can take. Noise is white noise through a low-pass filter whose cut-off
// follows the tone's frequency sweep.
enum class Wave { Sine, Triangle, Square, Saw, Noise };

// One layer of a synthesised sound: a wave swept from StartHz to EndHz (exponentially) under
// an envelope that rises from silence over Attack, holds, and falls back to silence over
// Release, starting Delay seconds into the sound.
struct Tone {
  Wave Shape = Wave::Sine;
  float StartHz = 440.0f;
  float EndHz = 440.0f;
  float Level = 1.0f;
  float Delay = 0.0f;
  float Attack = 0.005f;
  float Hold = 0.0f;
  float Release = 0.1f;
  // Pitch wobble: rate in Hz and depth as a share of the frequency.
  float VibratoHz = 0.0f;
  float VibratoDepth = 0.0f;
  // Seed of the noise; each noise layer has its own sequence, so sounds never touch any
  // random generator shared with the rest of the program.
  std::uint32_t Seed = 1;
};

// A sound as a recipe: its layers and an overall level.
struct SynthPatch {
  std::vector<Tone> Tones;
  float Volume = 1.0f;
};

// Renders patches into sounds. The same patch always gives the same samples.
class Synth {
 public:
  // Shortest fade at either end of every sound, so none starts or stops with a click.
  static constexpr float EdgeFade = 0.002f;

  // The whole patch at sampleRate, as long as its longest layer; samples clamped to -1..1.
  static Sound Render(const SynthPatch& patch, int sampleRate);
  // Seconds from the start of the patch to the end of its last layer.
  static float Length(const SynthPatch& patch);
};

}  // namespace qr
