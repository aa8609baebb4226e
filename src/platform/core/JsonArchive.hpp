#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/CompactJson.hpp"
#include "platform/core/FieldVisitor.hpp"
#include "platform/core/FileError.hpp"
#include "platform/core/PageBlock.hpp"

namespace qr {

// Ids of the objects and components written to one file.
struct RefIds {
  std::unordered_map<const void*, std::int64_t> Ids;
  std::int64_t Find(const void* p) const {
    auto it = Ids.find(p);
    return it == Ids.end() ? -1 : it->second;
  }
};

// Saves fields into a JSON object. References are written as ids (null when empty); a
// reference to something outside the file is an error (throws FileError).
class JsonWriter final : public FieldVisitor {
 public:
  JsonWriter(nlohmann::json& out, const RefIds* ids, std::string fileName = "");
  bool IsLoading() const override { return false; }
  void Value(const char* name, bool& v) override { Put(name, v); }
  void Value(const char* name, int& v) override { Put(name, v); }
  void Value(const char* name, unsigned& v) override { Put(name, v); }
  void Value(const char* name, float& v) override;
  void Value(const char* name, double& v) override { Put(name, v); }
  void Value(const char* name, std::string& v) override { Put(name, v); }
  void Value(const char* name, glm::vec2& v) override;
  void Value(const char* name, glm::vec3& v) override;
  void Value(const char* name, glm::vec4& v) override;
  void Value(const char* name, glm::ivec2& v) override;
  void Value(const char* name, glm::quat& v) override;
  void Value(const char* name, Curve& v) override;
  void ObjectRef(const char* name, SceneObject*& v) override;
  void NodeRef(const char* name, Node*& v) override;
  void ComponentRef(const char* name, Component* current, void* field, ComponentRefSetter set) override;
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  bool BeginArray(const char* name, std::size_t& size) override;
  void EndArray() override;

 private:
  void Put(const char* name, nlohmann::json value);
  void PutRef(const char* name, const void* target);
  std::vector<nlohmann::json*> _stack;
  const RefIds* _ids;
  std::string _file;
};

// A reference read from a file, resolved once every object of the file exists.
struct RefFixup {
  enum class Kind : unsigned char { Object, Node, Component } Type;
  // Where it was read, kept in parts: the text is only needed for a message. Container is a
  // number in RefFixups::Places.
  std::uint32_t Container;
  std::int64_t Id;
  void* Field;
  ComponentRefSetter Set;
  const char* Name;
  std::uint32_t Index;
  std::int32_t Row;
};

// The references of one file and the places they were read in.
struct RefFixups {
  std::vector<RefFixup, PageAllocator<RefFixup>> List;
  std::vector<std::string> Places;
  std::string PlaceOf(const RefFixup& f) const;
  void Clear() {
    List.clear();
    Places.clear();
  }
};

// Loads fields from a JSON object. Missing fields keep their values; a value of the wrong
// kind throws FileError naming the file and the place. References are collected as fixups.
class JsonReader final : public FieldVisitor {
 public:
  // fileName is held, not copied (a level reads thousands of components): it must outlive
  // the reader.
  JsonReader(const CompactJson::Value& in, RefFixups* fixups, const std::string& fileName, std::string place);
  JsonReader(const CompactJson::Value&, RefFixups*, std::string&&, std::string) = delete;
  // Column mode: every top-level member of `in` is a list, and fields read element `row`.
  void SetRow(long row) { _row = row; }
  bool IsLoading() const override { return true; }
  void Value(const char* name, bool& v) override;
  void Value(const char* name, int& v) override;
  void Value(const char* name, unsigned& v) override;
  void Value(const char* name, float& v) override;
  void Value(const char* name, double& v) override;
  void Value(const char* name, std::string& v) override;
  void Value(const char* name, glm::vec2& v) override;
  void Value(const char* name, glm::vec3& v) override;
  void Value(const char* name, glm::vec4& v) override;
  void Value(const char* name, glm::ivec2& v) override;
  void Value(const char* name, glm::quat& v) override;
  void Value(const char* name, Curve& v) override;
  void ObjectRef(const char* name, SceneObject*& v) override;
  void NodeRef(const char* name, Node*& v) override;
  void ComponentRef(const char* name, Component* current, void* field, ComponentRefSetter set) override;
  bool BeginRecord(const char* name) override;
  void EndRecord() override;
  bool BeginArray(const char* name, std::size_t& size) override;
  void EndArray() override;

  // The number in the fixups' places of the reader's top place (made on first need), which
  // the references read at its top name.
  std::uint32_t TopPlace() { return _stack.size() == 1 ? ContainerPlace() : _stack.front().Place; }
  // The place a name under the current position has, for messages.
  std::string PlaceOf(const char* name) const;
  [[noreturn]] void Fail(const char* name, const std::string& what) const;

 private:
  static constexpr std::uint32_t NoPlace = UINT32_MAX;
  struct Frame {
    const CompactJson::Value* Json;
    std::size_t Index;  // next element of an array
    std::string Name;
    std::uint32_t Place;  // number in the fixups' places, made on first need
  };
  std::uint32_t ContainerPlace();
  const CompactJson::Value* Get(const char* name);
  template <std::size_t N> void Floats(const char* name, float* out);
  void Ref(const char* name, RefFixup::Kind kind, void* field, ComponentRefSetter set);
  // A column of a batch, found once: every copy reads the same fields.
  struct Column {
    enum class Form : unsigned char { Missing, List, All, Indexed, Broken } Shape;
    const char* Name;  // the field's name as the component passes it
    const CompactJson::Value* Values;
    const CompactJson::Value* Index;
  };
  const Column& ColumnOf(const char* name);
  std::vector<Frame> _stack;
  std::vector<Column> _columns;
  RefFixups* _fixups;
  const std::string* _file;
  long _row = -1;
};

// Plain records (the save file and the like) to and from compact JSON text.
class JsonRecords {
 public:
  template <StoredRecord T> static std::string ToText(T& record) {
    nlohmann::json j = nlohmann::json::object();
    JsonWriter w(j, nullptr);
    record.Fields(w);
    return j.dump();
  }
  // Fills record from text; throws FileError (naming fileName) when it is not usable.
  template <StoredRecord T> static void FromText(const std::string& text, T& record, const std::string& fileName) {
    const CompactJson j = CompactJson::From(Parse(text, fileName));
    if (!j.Root().is_object()) throw FileError(fileName, "/", "expected a JSON object");
    JsonReader r(j.Root(), nullptr, fileName, "");
    record.Fields(r);
  }
  // Parses text, turning parse errors into FileError with the line and column.
  static nlohmann::json Parse(const std::string& text, const std::string& fileName);
};

}  // namespace qr
