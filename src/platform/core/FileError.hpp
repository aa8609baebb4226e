#pragma once
#include <stdexcept>
#include <string>

namespace qr {

// A file that cannot be used: names the file, the place in it and what is wrong.
class FileError : public std::runtime_error {
 public:
  FileError(std::string file, std::string place, const std::string& what)
      : std::runtime_error(file + (place.empty() ? "" : " at " + place) + ": " + what),
        File(std::move(file)), Place(std::move(place)) {}
  std::string File;
  std::string Place;
};

}  // namespace qr
