#pragma once

#include <nlohmann/json.hpp>

namespace qr {

// Where the analytics SDK delivers its records: a service, a file, a test double.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // True once the service takes records; records made before are held by the SDK.
  virtual bool IsReady() = 0;
  // Delivers one record; false when it could not, and the SDK keeps it for the next try.
  virtual bool Send(const nlohmann::json& record) = 0;
};

}  // namespace qr
