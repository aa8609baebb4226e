#pragma once

namespace qr {

class Platform;

// What a platform's contact sensor needs of a tractor's mover: its tractor type and a place
// to hand the platform it stands on. The tractors' mover implements it; the sensor finds it
// with GetComponent<PlatformRider>() on the tractor's root object.
class PlatformRider {
 public:
  virtual ~PlatformRider() = default;
  // The tractor's type (0 is the player's).
  virtual int Type() const = 0;
  // Hands over the platform the tractor is now on.
  virtual void SetPlatform(Platform* platform) = 0;
};

}  // namespace qr
