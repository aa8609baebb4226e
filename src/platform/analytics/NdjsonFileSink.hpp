#pragma once
#include <fstream>
#include <string>

#include "platform/analytics/AnalyticsSink.hpp"

namespace qr {

// Appends each record as one compact JSON line to a file. Ready once the file can be opened
// for appending (its folder is made when missing); until then records wait in the SDK.
class NdjsonFileSink final : public AnalyticsSink {
 public:
  // The file name the game uses in its persistent data folder.
  static constexpr const char* DefaultFileName = "analytics.ndjson";

  explicit NdjsonFileSink(std::string path);
  bool IsReady() override;
  bool Send(const nlohmann::json& record) override;
  const std::string& Path() const { return _path; }

 private:
  std::string _path;
  std::ofstream _out;
};

}  // namespace qr
