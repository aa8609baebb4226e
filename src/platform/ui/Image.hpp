#pragma once
#include "platform/ui/Graphic.hpp"

namespace qr {

// A filled rectangle with optional rounded corners, shown in part by its fill amount.
class Image : public Graphic {
  QR_COMPONENT(Image)
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial };

  // 0..1 share shown (clamped); 1 shows all.
  float FillAmount() const { return _fillAmount; }
  void SetFillAmount(float amount);
  FillMethod Method = FillMethod::None;
  // Horizontal: false fills from the left, true from the right; Vertical: bottom / top;
  // Radial: clockwise from the top / counter-clockwise.
  bool FillReversed = false;
  float CornerRadius = 0.0f;  // canvas units

  // True when a point, as fractions (0..1) of the rectangle from its bottom left, is in the
  // shown part.
  bool IsFilledAt(const glm::vec2& uv) const;

  void Fields(FieldVisitor& v) override;

 private:
  float _fillAmount = 1.0f;
};

}  // namespace qr
