#pragma once
// The table of hostile save files in fixtures/saves/messages.txt: each file and the message
// its warning gives after the file's name.
#include <fstream>
#include <string>
#include <vector>

namespace qr::test {

struct HostileSave {
  std::string File;     // path of the fixture
  std::string Message;  // after the save file's name in the warning

  // The warning's text from the file's name on: "<path> at <place>: ..." or "<path>: ...".
  std::string Warning(const std::string& path) const {
    return path + (Message.rfind(":", 0) == 0 ? "" : " ") + Message;
  }
};

inline std::vector<HostileSave> HostileSaves(const std::string& folder) {
  std::vector<HostileSave> table;
  std::ifstream in(folder + "/messages.txt");
  for (std::string line; std::getline(in, line);) {
    const std::size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    table.push_back({folder + "/" + line.substr(0, tab), line.substr(tab + 1)});
  }
  return table;
}

}  // namespace qr::test
