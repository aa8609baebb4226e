/*
 * Holds an image's fill state and decides which points of its rectangle are shown. The overlay's
 * fragment shader repeats this rule per pixel, so the two must change together.
 */
#include "platform/ui/Image.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/FieldVisitor.hpp"
#include "platform/core/MathUtil.hpp"

namespace qr {

// NaN has no place in an ordered range, so it counts as empty.
void Image::SetFillAmount(float amount) { _fillAmount = MathUtil::Clamp01(std::isnan(amount) ? 0.0f : amount); }

bool Image::IsFilledAt(const glm::vec2& uv) const {
  if (Method == FillMethod::None || _fillAmount >= 1.0f) return true;
  if (_fillAmount <= 0.0f) return false;
  switch (Method) {
    case FillMethod::Horizontal: return FillReversed ? uv.x >= 1.0f - _fillAmount : uv.x <= _fillAmount;
    case FillMethod::Vertical: return FillReversed ? uv.y >= 1.0f - _fillAmount : uv.y <= _fillAmount;
    case FillMethod::Radial: {
      glm::vec2 d = uv - glm::vec2(0.5f);
      if (d.x == 0.0f && d.y == 0.0f) return true;
      // Clockwise angle from 12 o'clock, 0..1 of a turn.
      float a = std::atan2(d.x, d.y) / (2.0f * MathUtil::Pi);
      if (a < 0.0f) a += 1.0f;
      // 3 o'clock is 0.25 clockwise and 0.75 reversed; 12 o'clock stays 0, so it fills first in
      // both directions.
      if (FillReversed) a = a == 0.0f ? 0.0f : 1.0f - a;
      return a <= _fillAmount;
    }
    case FillMethod::None: break;
  }
  return true;
}

void Image::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  float fill = _fillAmount;
  v.Field("_fillAmount", fill);
  // Loaded values pass through the setter, so they get the same clamp.
  if (v.IsLoading()) SetFillAmount(fill);
  v.Field("Method", Method);
  v.Field("FillReversed", FillReversed);
  v.Field("CornerRadius", CornerRadius);
}

}  // namespace qr
