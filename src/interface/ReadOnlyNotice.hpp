#pragma once
#include "platform/core/Component.hpp"

namespace qr {

// The overlay's notice that another instance owns the data folder, so this one saves no
// progress. Hides its object unless that is so.
class ReadOnlyNotice : public Component {
  QR_COMPONENT(ReadOnlyNotice)
 public:
  void Awake() override;
};

}  // namespace qr
