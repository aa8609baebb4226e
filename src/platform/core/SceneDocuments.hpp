#pragma once
#include <memory>
#include <string>

#include "platform/core/CompactJson.hpp"

namespace qr {

class ScenePlan;

// Parsed scene files. The file loaded last keeps its parse, so that loading the same level
// again skips it, and the file a load is expected to ask for next can be read ahead on a
// worker thread while the current scene plays. The file is still read on every load: a file
// whose text changed is parsed afresh, and a file read ahead counts only if its text is the one
// the load finds.
class SceneDocuments {
 public:
  // The parsed document of the file. Throws FileError when it cannot be read or is not JSON;
  // a failed file is not kept.
  static std::shared_ptr<const CompactJson> Get(const std::string& path);
  // Starts reading and parsing the file in the background, giving up one read ahead before.
  // Where there are no threads (the web build) it does nothing: the file is read at its load.
  // A file that cannot be read or parsed is left for its load to report.
  static void ReadAhead(const std::string& path);
  // The file being read ahead or ready, empty when there is none.
  static std::string ReadingAhead();
  // Waits until the file read ahead is parsed (or found broken).
  static void FinishReadAhead();
  // Checks, before anything is made, what a scene load can find wrong without making the
  // objects: the list of objects, each entry's shape, the component classes and the
  // templates it names. Throws FileError naming the file and the place.
  static void Check(const CompactJson::Value& doc, const std::string& fileName);
  // The build plan of a document Get gave (ScenePlan): the one the worker made with the parse,
  // or one made now. Handed over, not kept: a plan takes a megabyte for a large level, and a
  // level played again has its parse kept but is planned again at its load.
  static std::shared_ptr<const ScenePlan> TakePlan(const CompactJson::Value& doc, const std::string& fileName);
  // Forgets every kept document and stops any read ahead.
  static void Clear();
  // Documents kept from loads (not counting one read ahead).
  static std::size_t Count();
};

}  // namespace qr
