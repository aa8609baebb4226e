#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/Mixer.hpp"
#include "platform/audio/Sound.hpp"

namespace qr {

// The program's sound output: one mixer, fed to the default audio device through SDL (in the
// browser SDL plays it through Web Audio). Everything here runs on the main thread; the
// device's callback runs on SDL's audio thread and every call below locks it out while it
// touches the mixer. With no device the program runs silent: every call still works and
// nothing is heard.
//
// Switches the settings and the pause use: SetSoundOn, SetPaused. Both hold across Open and
// Close and may be set before the device opens.
class Audio {
 public:
  static constexpr int PreferredSampleRate = 48000;

  // Opens the default output device (SDL_AUDIODRIVER picks the driver, e.g. "disk" with
  // SDL_DISKAUDIOFILE to record to a file). False when there is none: the program runs
  // silent and the debug log says why, once. In the browser the device opens at once but
  // sounds only after the page's first touch, click or key, which browsers require.
  static bool Open();
  // Runs silent without trying a device (headless runs); says why in the debug log, once.
  static void RunSilent(const std::string& why);
  // A mixer with no device behind it, pulled by Render (tests, tools).
  static void OpenOffline(int sampleRate = PreferredSampleRate);
  // Stops the output and drops the mixer; the switches stay as they are.
  static void Close();

  // A mixer exists (device or offline).
  static bool IsOpen() { return _mixer != nullptr; }
  static bool HasDevice() { return _device != 0; }
  // Rate of the open mixer, else PreferredSampleRate: the rate to synthesise sounds at.
  static int SampleRate();

  // Starts a sound (see Mixer::Play). False when nothing will be heard of it: no mixer,
  // sound off, or, in the browser, before the first touch.
  static bool Play(const std::shared_ptr<const Sound>& sound, float volume = 1.0f, float rate = 1.0f,
                   AudioBus bus = AudioBus::Game);

  // Sound on or off (the player's setting). Off, nothing is mixed.
  static void SetSoundOn(bool on);
  static bool SoundOn() { return _soundOn; }
  // Holds the game's sounds (a pause); the interface's still play.
  static void SetPaused(bool paused);
  static bool Paused() { return _paused; }

  // Offline mixer only: mixes the next frames into out (interleaved). Zeros otherwise.
  static void Render(float* out, int frames, int channels);
  // Sounds the mixer has started since it was opened.
  static std::uint64_t StartedCount();

 private:
  static void Callback(void* user, std::uint8_t* stream, int bytes);
  static void SaySilent(const std::string& why);
  static bool Audible();

  static inline std::unique_ptr<Mixer> _mixer;
  static inline std::uint32_t _device = 0;
  static inline int _channels = 2;
  static inline bool _soundOn = true;
  static inline bool _paused = false;
  static inline bool _initedAudio = false;
  static inline bool _saidSilent = false;
};

}  // namespace qr
