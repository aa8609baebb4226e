#pragma once
#include <string>

#include "platform/core/FieldVisitor.hpp"

namespace qr {

// The player's settings, kept apart from the progress record.
struct GameSettings {
  static constexpr const char* HighQuality = "high";  // shadows, the display's full resolution
  static constexpr const char* LowQuality = "low";    // no shadows, a lower drawing resolution in the browser

  bool Sound = true;
  bool Vibration = true;
  // Low by default: shadows and a full-resolution backing store cost most phones their frame rate.
  std::string Quality = LowQuality;

  bool IsHighQuality() const { return Quality == HighQuality; }
  bool operator==(const GameSettings&) const = default;

  void Fields(FieldVisitor& v) {
    v.Field("Sound", Sound);
    v.Field("Vibration", Vibration);
    v.Field("Quality", Quality);
  }
};

}  // namespace qr
