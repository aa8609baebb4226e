/*
 * Stores a text's string, size and alignment after the fields of Graphic.
 */
#include "platform/ui/Text.hpp"

#include "platform/core/FieldVisitor.hpp"

namespace qr {

void Text::Fields(FieldVisitor& v) {
  Graphic::Fields(v);
  v.Field("_text", _text);
  v.Field("FontSize", FontSize);
  v.Field("Alignment", Alignment);
}

}  // namespace qr
