#pragma once
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/FieldVisitor.hpp"

namespace qr {

// A named point in a scene (spawn points, view points) with a free-text note for designers.
class Marker : public Component {
  QR_COMPONENT(Marker)
 public:
  std::string Note;
  void Fields(FieldVisitor& v) override { v.Field("Note", Note); }
};

}  // namespace qr
