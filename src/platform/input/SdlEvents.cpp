#include "platform/input/SdlEvents.hpp"
namespace qr {
SdlRequests SdlEvents::Pump(int, int, int, int) { return {}; }
}  // namespace qr
