#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/CompactJson.hpp"

namespace qr {

// Text to JSON for every loader. The library's own errors never reach a player or a level
// author: a broken text throws FileError naming the file, the line and column, and what is
// wrong. Nesting is bounded, so code that walks a document recursively (printing, copying,
// comparing) cannot run out of stack on a hostile file.
class JsonText {
 public:
  static constexpr int MaxDepth = 256;

  // Parses the whole text (a byte-order mark is skipped). Throws FileError.
  static nlohmann::json Parse(std::string_view text, const std::string& fileName);
  // The same into the compact form, with the same errors. A parse whose stop flag is raised
  // gives up soon after (throws FileError).
  static CompactJson ParseCompact(std::string_view text, const std::string& fileName,
                                  const std::atomic<bool>* stop = nullptr);
  // A short one-line form of a value for messages, at most about maxChars long and never
  // more than a few levels deep, whatever the value holds.
  static std::string Excerpt(const nlohmann::json& value, std::size_t maxChars = 60);
  // "line L, column C" of a byte offset in text.
  static std::string PlaceOfByte(std::string_view text, std::size_t offset);
};

}  // namespace qr
