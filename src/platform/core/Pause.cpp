/*
 * Flips one shared flag before raising Changed, so a listener that asks IsPaused already reads the
 * new state.
 */
#include "platform/core/Pause.hpp"

namespace qr {

bool Pause::Request() {
  if (_paused || !Changed.HasSubscribers()) return _paused;
  _paused = true;
  Changed.Raise(true);
  return true;
}

void Pause::Resume() {
  if (!_paused) return;
  _paused = false;
  if (Changed.HasSubscribers()) Changed.Raise(false);
}

void Pause::Toggle() {
  if (_paused) Resume();
  else Request();
}

void Pause::Reset() {
  // Cleared without a Raise, so listeners never hear of this change.
  _paused = false;
  Changed.Clear();
}

}  // namespace qr
