/*
 * Turns a fixed pool of slots into one output stream, frame by frame. Play fills a slot and Mix
 * advances the filled ones, so a slot comes free only while Mix runs, or when Play takes over a
 * fading one. Stopping, stealing and pausing just change flags; Mix reads them on each frame and
 * walks the voice's gain towards 0 or 1.
 */
#include "platform/audio/Mixer.hpp"

#include <algorithm>
#include <cmath>

namespace qr {

namespace {
// Up to the knee a sample passes unchanged; above it tanh squeezes the excess into the remaining
// 0.2, with no corner at the knee. A sum of 1.0 comes out as 0.8 + 0.2 * tanh(1), about 0.95.
float Limit(float x) {
  const float a = std::abs(x);
  if (a <= Mixer::LimiterKnee) return x;
  const float room = 1.0f - Mixer::LimiterKnee;
  const float bent = Mixer::LimiterKnee + room * std::tanh((a - Mixer::LimiterKnee) / room);
  return x < 0.0f ? -bent : bent;
}
}  // namespace

Mixer::Mixer(int sampleRate, int voices)
    : _sampleRate(std::max(1, sampleRate)),
      _voices(std::max(1, voices)),
      _fadeStep(1.0f / std::max(1.0f, FadeSeconds * static_cast<float>(_sampleRate))),
      // Room for as many voices again fading out after being stolen.
      _slots(static_cast<std::size_t>(_voices) * 2) {}

int Mixer::ActiveVoices() const {
  return static_cast<int>(std::count_if(_slots.begin(), _slots.end(), [](const Voice& v) { return v.Active(); }));
}

void Mixer::SetEnabled(bool enabled) {
  _enabled = enabled;
  if (!enabled) StopAll();
}

void Mixer::StopAll() {
  for (Voice& v : _slots) v.Ending = true;
}

// A stolen voice keeps its slot while it fades, so the new sound goes elsewhere: with 8 voices
// sounding, the ninth sound marks the oldest as ending and lands in one of the other 8 slots.
Mixer::Voice* Mixer::FreeSlot() {
  int sounding = 0;
  Voice* oldest = nullptr;
  for (Voice& v : _slots) {
    if (!v.Active() || v.Ending) continue;
    ++sounding;
    if (!oldest || v.Order < oldest->Order) oldest = &v;
  }
  if (sounding >= _voices && oldest) oldest->Ending = true;
  for (Voice& v : _slots)
    if (!v.Active()) return &v;
  // Every slot holds a voice fading out: take over the quietest.
  Voice* quietest = nullptr;
  for (Voice& v : _slots)
    if (v.Ending && (!quietest || v.Gain < quietest->Gain)) quietest = &v;
  return quietest;
}

bool Mixer::Play(std::shared_ptr<const Sound> sound, float volume, float rate, AudioBus bus) {
  if (!_enabled || !sound || sound->Samples.empty() || sound->SampleRate <= 0) return false;
  Voice* v = FreeSlot();
  if (!v) return false;
  v->Clip = std::move(sound);
  v->Position = 0.0;
  // Source samples to advance per output frame: a 24000 Hz sound at rate 1 in a 48000 Hz mixer
  // steps by 0.5.
  v->Step = static_cast<double>(std::clamp(rate, 0.25f, 4.0f)) * v->Clip->SampleRate / _sampleRate;
  v->Volume = std::clamp(volume, 0.0f, 1.0f);
  v->Bus = bus;
  v->Ending = false;
  // A game sound started during a pause waits, silent, for the resume.
  v->Gain = (_paused && bus == AudioBus::Game) ? 0.0f : 1.0f;
  v->Order = ++_started;
  return true;
}

void Mixer::Mix(float* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
  if (ActiveVoices() == 0) return;
  for (int i = 0; i < frames; ++i) {
    float sum = 0.0f;
    for (Voice& v : _slots) {
      if (!v.Active()) continue;
      const bool held = _paused && v.Bus == AudioBus::Game;
      const float target = (v.Ending || held) ? 0.0f : 1.0f;
      if (v.Gain < target) v.Gain = std::min(target, v.Gain + _fadeStep);
      else if (v.Gain > target) v.Gain = std::max(target, v.Gain - _fadeStep);
      if (v.Gain <= 0.0f) {
        if (v.Ending) v.Clip.reset();
        continue;  // a held voice keeps its place
      }
      const std::vector<float>& s = v.Clip->Samples;
      const auto at = static_cast<std::size_t>(v.Position);
      const float frac = static_cast<float>(v.Position - static_cast<double>(at));
      const float next = at + 1 < s.size() ? s[at + 1] : 0.0f;
      sum += (s[at] + (next - s[at]) * frac) * v.Volume * v.Gain;
      v.Position += v.Step;
      // Dropping the clip at its end keeps Position inside the samples on the next frame; s may
      // dangle from here on.
      if (v.Position >= static_cast<double>(s.size())) v.Clip.reset();
    }
    const float value = Limit(sum);
    for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i) * channels + c] = value;
  }
}

}  // namespace qr
