#include "platform/analytics/NdjsonFileSink.hpp"

#include <filesystem>

#include "platform/core/FileSystem.hpp"

namespace qr {

NdjsonFileSink::NdjsonFileSink(std::string path) : _path(std::move(path)) {}

bool NdjsonFileSink::IsReady() {
  if (_out.is_open() && _out.good()) return true;
  _out = std::ofstream();
  const std::filesystem::path parent = std::filesystem::path(_path).parent_path();
  if (!parent.empty()) FileSystem::CreateDirectories(parent.string());
  _out.open(_path, std::ios::binary | std::ios::app);
  return _out.is_open() && _out.good();
}

bool NdjsonFileSink::Send(const nlohmann::json& record) {
  if (!IsReady()) return false;
  // One write and a flush per line: a crash can cut at most the last line short.
  const std::string line = record.dump() + "\n";
  _out.write(line.data(), static_cast<std::streamsize>(line.size()));
  _out.flush();
  FileSystem::Persist();
  return _out.good();
}

}  // namespace qr
