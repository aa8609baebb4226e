#include "platform/audio/Audio.hpp"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>

#include "platform/core/Log.hpp"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// Does nothing; calling it links AudioGlue.js, which brings in what SDL's Web Audio needs.
extern "C" void qr_audio_glue();
#endif

namespace qr {

namespace {
// The device's thread is kept out while the main thread touches the mixer.
class DeviceLock {
 public:
  explicit DeviceLock(std::uint32_t device) : _device(device) {
    if (_device) SDL_LockAudioDevice(_device);
  }
  ~DeviceLock() {
    if (_device) SDL_UnlockAudioDevice(_device);
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  std::uint32_t _device;
};

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// The ALSA library that SDL loads prints each failed lookup to standard error itself: a machine
// without a sound card got eight lines of it at every start. Its messages go to the debug log
// instead; the library is the one SDL opens next, so its handler stays set.
void QuietAlsa(const char* file, int line, const char* function, int, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Log::Debug(std::string("sound: ALSA ") + (file ? file : "") + ":" + std::to_string(line) + " (" +
             (function ? function : "") + ") " + text);
}

void RouteAlsaMessages() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
  // Kept open for the program's life: the handler lives in the library's memory.
}
#endif

#ifdef __EMSCRIPTEN__
// Browsers keep an audio context suspended until the page has been touched: resume SDL's
// context from inside the first touch, click or key handler. SDL asks emscripten to do the
// same, but on touchstart, which browsers do not count as a gesture (the end of a touch they do).
void ResumeOnFirstGesture() {
  EM_ASM({
    var resume = function() {
      var sdl = Module["SDL2"];
      if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") sdl.audioContext.resume();
    };
    "touchend pointerup mousedown keydown".split(" ").forEach(function(name) {
      window.addEventListener(name, resume, true);
    });
  });
}

// SDL's Web Audio backend calls two library functions of emscripten's; without them opening
// the device would throw.
bool PageHasAudioGlue() {
  qr_audio_glue();
  return EM_ASM_INT({
    return (typeof autoResumeAudioContext === "function" && typeof dynCall === "function") ? 1 : 0;
  }) != 0;
}

bool ContextRunning() {
  return EM_ASM_INT({
    var sdl = Module["SDL2"];
    return (sdl && sdl.audioContext && sdl.audioContext.state === "running") ? 1 : 0;
  }) != 0;
}
#endif
}  // namespace

void Audio::SaySilent(const std::string& why) {
  if (_saidSilent) return;
  _saidSilent = true;
  Log::Debug("sound: " + why + "; running silent");
}

void Audio::RunSilent(const std::string& why) {
  Close();
  SaySilent(why);
}

bool Audio::Open() {
  Close();
#ifdef __EMSCRIPTEN__
  if (!PageHasAudioGlue()) {
    SaySilent("the page lacks emscripten's autoResumeAudioContext and dynCall");
    return false;
  }
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  RouteAlsaMessages();
#endif
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      SaySilent(std::string("no audio (") + SDL_GetError() + ")");
      return false;
    }
    _initedAudio = true;
  }
  SDL_AudioSpec want{};
  want.freq = PreferredSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
#ifdef __EMSCRIPTEN__
  // Web Audio's script processor needs a power of two; a longer buffer keeps it from starving.
  want.samples = 2048;
#else
  want.samples = 1024;
#endif
  want.callback = &Audio::Callback;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    SaySilent(std::string("no audio device (") + SDL_GetError() + ")");
    Close();
    return false;
  }
  _mixer = std::make_unique<Mixer>(got.freq);
  _mixer->SetEnabled(_soundOn);
  _mixer->SetPaused(_paused);
  _channels = std::max<int>(1, got.channels);
  _device = device;
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Debug("sound: " + std::string(driver ? driver : "?") + " at " + std::to_string(got.freq) + " Hz, " +
             std::to_string(_channels) + " channels");
#ifdef __EMSCRIPTEN__
  ResumeOnFirstGesture();
#endif
  SDL_PauseAudioDevice(_device, 0);
  return true;
}

void Audio::OpenOffline(int sampleRate) {
  Close();
  _mixer = std::make_unique<Mixer>(sampleRate);
  _mixer->SetEnabled(_soundOn);
  _mixer->SetPaused(_paused);
}

void Audio::Close() {
  if (_device) {
    SDL_CloseAudioDevice(_device);
    _device = 0;
  }
  _mixer.reset();
  if (_initedAudio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _initedAudio = false;
  }
}

int Audio::SampleRate() { return _mixer ? _mixer->SampleRate() : PreferredSampleRate; }

bool Audio::Audible() {
#ifdef __EMSCRIPTEN__
  // Sounds asked for before the first touch would all burst out at once when it comes.
  static bool running = false;
  if (_device && !running) running = ContextRunning();
  return running || !_device;
#else
  return true;
#endif
}

bool Audio::Play(const std::shared_ptr<const Sound>& sound, float volume, float rate, AudioBus bus) {
  if (!_mixer || !_soundOn || !Audible()) return false;
  DeviceLock lock(_device);
  return _mixer->Play(sound, volume, rate, bus);
}

void Audio::SetSoundOn(bool on) {
  _soundOn = on;
  if (!_mixer) return;
  DeviceLock lock(_device);
  _mixer->SetEnabled(on);
}

void Audio::SetPaused(bool paused) {
  _paused = paused;
  if (!_mixer) return;
  DeviceLock lock(_device);
  _mixer->SetPaused(paused);
}

void Audio::Render(float* out, int frames, int channels) {
  if (frames <= 0 || channels <= 0) return;
  if (!_mixer || _device) {
    std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
    return;
  }
  _mixer->Mix(out, frames, channels);
}

std::uint64_t Audio::StartedCount() {
  if (!_mixer) return 0;
  DeviceLock lock(_device);
  return _mixer->StartedCount();
}

void Audio::Callback(void*, std::uint8_t* stream, int bytes) {
  // SDL holds the device lock around this call.
  const int frames = bytes / static_cast<int>(sizeof(float)) / _channels;
  if (_mixer) _mixer->Mix(reinterpret_cast<float*>(stream), frames, _channels);
  else std::memset(stream, 0, static_cast<std::size_t>(bytes));
}

}  // namespace qr
