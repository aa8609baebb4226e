/*
 * Holds one haptic device for native builds and plays pulses on it; the web build holds nothing
 * and hands each pulse to the browser. A native build needs Open before Pulse can be felt, while
 * the on/off switch and the counters work without it. All state is static, so the program shares a
 * single device.
 */
#include "platform/audio/Vibration.hpp"

#include <algorithm>

#include <SDL2/SDL.h>

#include "platform/core/Log.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

namespace qr {

void Vibration::Open() {
  // A second Open must release the earlier device before its handle is overwritten.
  Close();
#ifndef __EMSCRIPTEN__
  if (!SDL_WasInit(SDL_INIT_HAPTIC)) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
    // Set only when this class started the subsystem, so Close leaves one started elsewhere
    // running.
    _initedHaptic = true;
  }
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    SDL_Haptic* haptic = SDL_HapticOpen(i);
    if (!haptic) continue;
    if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
      _haptic = haptic;
      const char* name = SDL_HapticName(i);
      Log::Debug(std::string("vibration: ") + (name ? name : "rumble device"));
      return;
    }
    SDL_HapticClose(haptic);
  }
#endif
}

void Vibration::Close() {
#ifndef __EMSCRIPTEN__
  if (_haptic) {
    SDL_HapticClose(static_cast<SDL_Haptic*>(_haptic));
    _haptic = nullptr;
  }
  if (_initedHaptic) {
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    _initedHaptic = false;
  }
#endif
}

bool Vibration::Available() {
#ifdef __EMSCRIPTEN__
  return true;
#else
  return _haptic != nullptr;
#endif
}

void Vibration::Pulse(int milliseconds, float strength) {
  if (!_enabled || milliseconds <= 0) return;
  // Counted before any device check, since these record requests.
  ++_pulses;
  _lastMilliseconds = milliseconds;
#ifdef __EMSCRIPTEN__
  (void)strength;
  // Browsers refuse (and complain of) a vibration before the page's first gesture.
  const bool touched = EM_ASM_INT({
    return (!navigator.userActivation || navigator.userActivation.hasBeenActive) ? 1 : 0;
  }) != 0;
  if (touched) emscripten_vibrate(milliseconds);
#else
  if (_haptic)
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), std::clamp(strength, 0.0f, 1.0f),
                         static_cast<Uint32>(milliseconds));
#endif
}

}  // namespace qr
