#pragma once
#include <string>

#include "platform/ui/Graphic.hpp"

namespace qr {

// A line (or lines, split at '\n') of text in DejaVu Sans Bold inside its rectangle.
class Text : public Graphic {
  QR_COMPONENT(Text)
 public:
  enum class Align { Left, Centre, Right };

  const std::string& GetText() const { return _text; }
  void SetText(const std::string& text) { _text = text; }
  float FontSize = 60.0f;  // canvas units, line height
  Align Alignment = Align::Centre;

  void Fields(FieldVisitor& v) override;

 private:
  std::string _text;
};

}  // namespace qr
