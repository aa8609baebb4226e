#pragma once
#include <string>

#include "platform/analytics/AnalyticsSink.hpp"

namespace qr {

// Appends each record as one compact JSON line to a file. Ready once the file can be opened
// for appending (its folder is made when missing); until then records wait in the SDK. A line
// is written whole or not at all: a write cut short (a full disk) is taken back, so the retry
// starts a line of its own, and a line a crash cut short is dropped when the file is opened.
class NdjsonFileSink final : public AnalyticsSink {
 public:
  // The file name the game uses in its persistent data folder.
  static constexpr const char* DefaultFileName = "analytics.ndjson";

  explicit NdjsonFileSink(std::string path);
  ~NdjsonFileSink() override;
  NdjsonFileSink(const NdjsonFileSink&) = delete;
  NdjsonFileSink& operator=(const NdjsonFileSink&) = delete;

  bool IsReady() override;
  bool Send(const nlohmann::json& record) override;
  const std::string& Path() const { return _path; }

 private:
  void Close();

  std::string _path;
  int _fd = -1;
};

}  // namespace qr
