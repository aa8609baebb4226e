#include "feedback/SoundSet.hpp"

namespace qr {

namespace {
// Notes of the stingers, in Hz.
constexpr float C4 = 261.63f, G4 = 392.0f, B3 = 246.94f, Ds4 = 311.13f;
constexpr float C5 = 523.25f, E5 = 659.25f, G5 = 783.99f, C6 = 1046.5f;

// A plucked note: a triangle with a quiet octave above, quick to rise, ringing out.
void Note(SynthPatch& p, float hz, float at, float ring, float level = 1.0f) {
  p.Tones.push_back({.Shape = Wave::Triangle, .StartHz = hz, .EndHz = hz, .Level = 0.7f * level, .Delay = at,
                     .Attack = 0.006f, .Hold = 0.02f, .Release = ring});
  p.Tones.push_back({.Shape = Wave::Sine, .StartHz = hz * 2.0f, .EndHz = hz * 2.0f, .Level = 0.25f * level,
                     .Delay = at, .Attack = 0.004f, .Release = ring * 0.6f});
}

// A short knock: a falling low tone under a burst of filtered noise.
SynthPatch Knock(float hz, float noiseHz, float ring, std::uint32_t seed) {
  SynthPatch p;
  p.Tones.push_back({.Shape = Wave::Triangle, .StartHz = hz, .EndHz = hz * 0.7f, .Level = 0.8f,
                     .Attack = 0.002f, .Release = ring});
  p.Tones.push_back({.Shape = Wave::Noise, .StartHz = noiseHz, .EndHz = noiseHz * 0.3f, .Level = 0.35f,
                     .Attack = 0.001f, .Release = ring * 0.4f, .Seed = seed});
  return p;
}
}  // namespace

std::array<SoundSet::Entry, CueCount> SoundSet::Build() {
  std::array<Entry, CueCount> set;
  auto at = [&set](Cue c) -> Entry& { return set[static_cast<std::size_t>(c)]; };

  // Crunch of stone: a dull noise burst with a thud under it.
  {
    SynthPatch p;
    p.Tones.push_back({.Shape = Wave::Noise, .StartHz = 2600.0f, .EndHz = 500.0f, .Level = 0.9f,
                       .Attack = 0.001f, .Release = 0.06f, .Seed = 11});
    p.Tones.push_back({.Shape = Wave::Triangle, .StartHz = 170.0f, .EndHz = 90.0f, .Level = 0.5f,
                       .Attack = 0.002f, .Release = 0.05f});
    at(Cue::StoneBroken) = {p, 0.22f, 0.07f};
  }
  // A bright tick; its pitch climbs with the cargo's fill.
  {
    SynthPatch p;
    p.Tones.push_back({.StartHz = 1500.0f, .EndHz = 1100.0f, .Level = 0.7f, .Attack = 0.001f, .Release = 0.045f});
    p.Tones.push_back({.Shape = Wave::Noise, .StartHz = 7000.0f, .EndHz = 4000.0f, .Level = 0.25f,
                       .Attack = 0.001f, .Release = 0.015f, .Seed = 23});
    at(Cue::ChunkJoined) = {p, 0.25f, 0.05f};
  }
  // Two rising chimes.
  {
    SynthPatch p;
    Note(p, 880.0f, 0.0f, 0.18f);
    Note(p, 1318.5f, 0.09f, 0.3f);
    at(Cue::CargoFull) = {p, 0.4f, 0.5f};
  }
  // A whoosh rising away from the tractor.
  {
    SynthPatch p;
    p.Tones.push_back({.Shape = Wave::Noise, .StartHz = 400.0f, .EndHz = 5000.0f, .Level = 0.8f,
                       .Attack = 0.05f, .Hold = 0.05f, .Release = 0.22f, .Seed = 37});
    p.Tones.push_back({.StartHz = 300.0f, .EndHz = 950.0f, .Level = 0.35f, .Attack = 0.03f, .Release = 0.27f});
    at(Cue::ChunksFlying) = {p, 0.35f, 0.3f};
  }
  // A wooden knock per block; pitch climbs as the bridge grows.
  at(Cue::BridgeBlock) = {Knock(230.0f, 1600.0f, 0.09f, 41), 0.45f, 0.04f};
  // An arpeggio up to the octave.
  {
    SynthPatch p;
    const float notes[] = {C5, E5, G5, C6};
    for (int i = 0; i < 4; ++i) Note(p, notes[i], 0.07f * static_cast<float>(i), i == 3 ? 0.45f : 0.22f);
    at(Cue::BridgeCompleted) = {p, 0.4f, 0.3f};
  }
  // A falling whistle and the thump at the bottom.
  {
    SynthPatch p;
    p.Tones.push_back({.StartHz = 950.0f, .EndHz = 170.0f, .Level = 0.6f, .Attack = 0.02f, .Hold = 0.3f,
                       .Release = 0.25f, .VibratoHz = 7.0f, .VibratoDepth = 0.02f});
    p.Tones.push_back({.Shape = Wave::Noise, .StartHz = 500.0f, .EndHz = 150.0f, .Level = 0.9f, .Delay = 0.5f,
                       .Attack = 0.003f, .Release = 0.18f, .Seed = 53});
    p.Tones.push_back({.Shape = Wave::Sine, .StartHz = 90.0f, .EndHz = 45.0f, .Level = 0.7f, .Delay = 0.5f,
                       .Attack = 0.003f, .Release = 0.2f});
    at(Cue::Fall) = {p, 0.45f, 0.5f};
  }
  // A stone clack, higher than a bridge block.
  at(Cue::StatuePiece) = {Knock(520.0f, 3200.0f, 0.07f, 61), 0.35f, 0.05f};
  // Win: a rising call and a held major chord.
  {
    SynthPatch p;
    Note(p, G4, 0.0f, 0.15f);
    Note(p, C5, 0.12f, 0.15f);
    Note(p, E5, 0.24f, 0.15f);
    for (float hz : {C5, E5, G5}) {
      p.Tones.push_back({.Shape = Wave::Triangle, .StartHz = hz, .EndHz = hz, .Level = 0.4f, .Delay = 0.36f,
                         .Attack = 0.01f, .Hold = 0.35f, .Release = 0.6f, .VibratoHz = 5.0f, .VibratoDepth = 0.004f});
    }
    Note(p, C6, 0.36f, 0.8f, 0.6f);
    at(Cue::Win) = {p, 0.5f};
  }
  // Loss: a slow fall into a sagging low note.
  {
    SynthPatch p;
    Note(p, G4, 0.0f, 0.25f);
    Note(p, Ds4, 0.2f, 0.25f);
    Note(p, C4, 0.4f, 0.25f);
    p.Tones.push_back({.Shape = Wave::Triangle, .StartHz = B3, .EndHz = B3 * 0.94f, .Level = 0.7f, .Delay = 0.6f,
                       .Attack = 0.01f, .Hold = 0.3f, .Release = 0.6f, .VibratoHz = 4.0f, .VibratoDepth = 0.01f});
    at(Cue::Loss) = {p, 0.45f};
  }
  // A soft blip; the pause panel's taps play through a pause.
  {
    SynthPatch p;
    p.Tones.push_back({.StartHz = 700.0f, .EndHz = 900.0f, .Level = 0.7f, .Attack = 0.002f, .Release = 0.06f});
    p.Tones.push_back({.StartHz = 1400.0f, .EndHz = 1800.0f, .Level = 0.2f, .Attack = 0.002f, .Release = 0.04f});
    // No interval: taps come at a finger's pace, and in a pause the game clock that intervals count stands still.
    at(Cue::ButtonTap) = {p, 0.35f, 0.0f, AudioBus::Interface};
  }
  return set;
}

const SoundSet::Entry& SoundSet::Get(Cue cue) {
  static const std::array<Entry, CueCount> set = Build();
  return set[static_cast<std::size_t>(cue)];
}

std::shared_ptr<const Sound> SoundSet::SoundOf(Cue cue, int sampleRate) {
  if (sampleRate != _renderedRate) {
    _rendered = {};
    _renderedRate = sampleRate;
  }
  auto& slot = _rendered[static_cast<std::size_t>(cue)];
  if (!slot) slot = std::make_shared<const Sound>(Synth::Render(Get(cue).Patch, sampleRate));
  return slot;
}

}  // namespace qr
