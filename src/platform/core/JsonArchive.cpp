/*
 * Carries an object's stored fields to and from JSON by acting as the visitor that Fields() calls.
 * Writer and reader each keep a stack of open containers: Begin pushes one, End pops it, and a
 * value goes to or comes from the top, by key when it has a name and by position when it has none.
 * Pointers travel as ids: the writer looks each one up, while the reader queues a fixup with the
 * field's address, as the target may not be there yet. The reader can also serve one copy out of a
 * table of columns. Bad input throws a FileError naming the place.
 */
#include "platform/core/JsonArchive.hpp"

#include <cstdio>
#include <cmath>
#include <cstdlib>

#include "platform/core/Component.hpp"
#include "platform/core/JsonText.hpp"
#include "platform/core/Node.hpp"
#include "platform/core/SceneObject.hpp"

namespace qr {

using nlohmann::json;

// ---- writer ----

namespace {
// The shortest decimal that reads back as the same float, so files say 0.2 and not
// 0.20000000298023224.
double Short(float f) {
  // Tries 6, 7, 8, then 9 significant digits and stops at the first text that reads back equal.
  // 0.2f already matches at 6 digits as "0.2"; 9 digits are enough for every finite float, so the
  // last try needs no fallback.
  char buf[32];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return std::strtod(buf, nullptr);
}
// Whole numbers go out without a fraction: shorter files, and integers parse faster.
json Num(float f) {
  double d = Short(f);
  // Minus zero stays a floating number, because the integer 0 would lose its sign. So 3.0 goes out
  // as 3, while 0.5 and -0.0 keep their form.
  if (d == static_cast<double>(static_cast<long long>(d)) && d > -1e9 && d < 1e9 && !(d == 0.0 && std::signbit(d)))
    return json(static_cast<long long>(d));
  return json(d);
}
}  // namespace

// Only the address of out is kept, so it must outlive the writer. Without ids, every reference
// that is not null fails.
JsonWriter::JsonWriter(json& out, const RefIds* ids, std::string fileName) : _ids(ids), _file(std::move(fileName)) {
  _stack.push_back(&out);
}

// A null name means the top is a list and the value is appended. A name used twice in one record
// overwrites the first value.
void JsonWriter::Put(const char* name, json value) {
  json& top = *_stack.back();
  if (name) top[name] = std::move(value);
  else top.push_back(std::move(value));
}

void JsonWriter::Value(const char* name, float& v) { Put(name, Num(v)); }
void JsonWriter::Value(const char* name, glm::vec2& v) { Put(name, json::array({Num(v.x), Num(v.y)})); }
void JsonWriter::Value(const char* name, glm::vec3& v) { Put(name, json::array({Num(v.x), Num(v.y), Num(v.z)})); }
void JsonWriter::Value(const char* name, glm::vec4& v) { Put(name, json::array({Num(v.x), Num(v.y), Num(v.z), Num(v.w)})); }
void JsonWriter::Value(const char* name, glm::ivec2& v) { Put(name, json::array({v.x, v.y})); }
void JsonWriter::Value(const char* name, glm::quat& v) { Put(name, json::array({Num(v.x), Num(v.y), Num(v.z), Num(v.w)})); }
void JsonWriter::Value(const char* name, Curve& v) {
  json j;
  to_json(j, v);
  Put(name, std::move(j));
}

void JsonWriter::PutRef(const char* name, const void* target) {
  if (!target) {
    Put(name, nullptr);
    return;
  }
  // A negative id means the target is not among those being saved. Failing here keeps a file from
  // being written with a link that could not be resolved on loading.
  std::int64_t id = _ids ? _ids->Find(target) : -1;
  if (id < 0) throw FileError(_file, name ? name : "", "reference to an object outside the file");
  Put(name, id);
}

void JsonWriter::ObjectRef(const char* name, SceneObject*& v) { PutRef(name, v); }
// A node is stored under the id of its object, so the file holds no separate ids for nodes.
void JsonWriter::NodeRef(const char* name, Node*& v) { PutRef(name, v ? v->Object() : nullptr); }
void JsonWriter::ComponentRef(const char* name, Component* current, void*, ComponentRefSetter) { PutRef(name, current); }

// The slot pointer into the parent stays valid because, while the child is open, values go only to
// the child; the parent cannot grow and move its elements until EndRecord.
bool JsonWriter::BeginRecord(const char* name) {
  json& top = *_stack.back();
  json* slot;
  if (name) {
    top[name] = json::object();
    slot = &top[name];
  } else {
    top.push_back(json::object());
    slot = &top.back();
  }
  _stack.push_back(slot);
  return true;
}
void JsonWriter::EndRecord() { _stack.pop_back(); }

// The size is not needed, as the elements append themselves. The empty list is created up front,
// so a list without elements is still written as [].
bool JsonWriter::BeginArray(const char* name, std::size_t&) {
  json& top = *_stack.back();
  json* slot;
  if (name) {
    top[name] = json::array();
    slot = &top[name];
  } else {
    top.push_back(json::array());
    slot = &top.back();
  }
  _stack.push_back(slot);
  return true;
}
void JsonWriter::EndArray() { _stack.pop_back(); }

// ---- reader ----

JsonReader::JsonReader(const CompactJson::Value& in, RefFixups* fixups, const std::string& fileName, std::string place)
    : _fixups(fixups), _file(&fileName) {
  // The root frame carries the place given by the caller, which leads every path in error
  // messages. The document and the file name are held by address and must outlive the reader.
  _stack.push_back({&in, 0, std::move(place), NoPlace});
}

std::string JsonReader::PlaceOf(const char* name) const {
  std::string p;
  for (const auto& f : _stack) {
    if (f.Name.empty()) continue;
    if (f.Name[0] != '/') p.push_back('/');
    p.append(f.Name);
  }
  if (name) {
    p.push_back('/');
    p.append(name);
  } else if (_stack.back().Json->is_array()) {
    // Get has already moved Index past the element being read, hence the minus one: a fault in the
    // third element of Points finds Index at 3 and reports /Points/2.
    p.push_back('/');
    p.append(std::to_string(_stack.back().Index == 0 ? 0 : _stack.back().Index - 1));
  }
  return p.empty() ? "/" : p;
}

std::uint32_t JsonReader::ContainerPlace() {
  Frame& top = _stack.back();
  // The path text is built at the first reference in a container and shared by the later ones
  // through its number, so many references in one record cost one string. Needs _fixups, which Ref
  // checks first.
  if (top.Place == NoPlace) {
    std::string p;
    for (const auto& f : _stack) {
      if (f.Name.empty()) continue;
      if (f.Name[0] != '/') p.push_back('/');
      p.append(f.Name);
    }
    top.Place = static_cast<std::uint32_t>(_fixups->Places.size());
    _fixups->Places.push_back(std::move(p));
  }
  return top.Place;
}

std::string RefFixups::PlaceOf(const RefFixup& f) const {
  // Example: container "/objects/3", name "Target" and row 2 give "/objects/3/Target (copy 2)". An
  // element of a list has no name and shows its index instead; a negative row means the value did
  // not come from columns.
  std::string p = f.Container < Places.size() ? Places[f.Container] : std::string();
  p.push_back('/');
  p.append(f.Name ? std::string(f.Name) : std::to_string(f.Index));
  if (f.Row >= 0) p.append(" (copy " + std::to_string(f.Row) + ")");
  return p;
}

void JsonReader::Fail(const char* name, const std::string& what) const { throw FileError(*_file, PlaceOf(name), what); }

const JsonReader::Column& JsonReader::ColumnOf(const char* name) {
  // Each column is looked up and classified once, then reused for the other copies; a missing one
  // is remembered too.
  for (const Column& c : _columns)
    if (c.Name == name) return c;
  // A column: a value per copy, {"all": v} for one value shared by all, or
  // {"values": [...], "index": [...]} for a few values shared out by number.
  Column c{Column::Form::Missing, name, nullptr, nullptr};
  const CompactJson::Value& top = *_stack.front().Json;
  auto it = top.find(name);
  if (it != top.end()) {
    // Assume the worst until a known form matches. Broken makes Get fail, where Missing would
    // silently leave the default in place.
    c.Shape = Column::Form::Broken;
    if (it->is_array()) {
      c = {Column::Form::List, name, &*it, nullptr};
    } else if (it->is_object()) {
      auto all = it->find("all");
      auto values = it->find("values");
      auto index = it->find("index");
      // "all" wins if the other keys are present as well.
      if (all != it->end()) c = {Column::Form::All, name, &*all, nullptr};
      else if (values != it->end() && index != it->end() && values->is_array() && index->is_array())
        c = {Column::Form::Indexed, name, &*values, &*index};
    }
  }
  _columns.push_back(c);
  return _columns.back();
}

// Null means the file has no such value, and callers then leave the field as it is.
const CompactJson::Value* JsonReader::Get(const char* name) {
  Frame& top = _stack.back();
  if (name) {
    if (!top.Json->is_object()) return nullptr;
    // Only fields at the root are spread over columns. Inside a record or list the stack is
    // deeper, and the cell's content is read like ordinary JSON.
    if (_row >= 0 && _stack.size() == 1) {
      const Column& c = ColumnOf(name);
      const auto row = static_cast<std::size_t>(_row);
      switch (c.Shape) {
        case Column::Form::Missing: return nullptr;
        case Column::Form::List:
          if (c.Values->size() <= row) Fail(name, "expected a column with a value for every copy");
          return &(*c.Values)[row];
        case Column::Form::All: return c.Values;
        case Column::Form::Indexed:
          // With values ["a", "b"] and index [1, 0, 1], row 2 finds number 1 and gets "b". A short
          // index, a negative entry or a number past the values drops out to the failure below.
          if (c.Index->size() > row && (*c.Index)[row].is_number_unsigned() &&
              (*c.Index)[row].get<std::size_t>() < c.Values->size())
            return &(*c.Values)[(*c.Index)[row].get<std::size_t>()];
          break;
        case Column::Form::Broken: break;
      }
      Fail(name, "expected a column with a value for every copy");
    }
    auto it = top.Json->find(name);
    if (it == top.Json->end()) return nullptr;
    return &*it;
  }
  if (!top.Json->is_array() || top.Index >= top.Json->size()) return nullptr;
  // Taking an element also advances, so unnamed values must be read in order, once each. Code that
  // runs after Get sees the index of the next element.
  return &(*top.Json)[top.Index++];
}

void JsonReader::Value(const char* name, bool& v) {
  if (const CompactJson::Value* j = Get(name)) {
    if (!j->is_boolean()) Fail(name, "expected true or false");
    v = j->get<bool>();
  }
}
namespace {
// A whole number within [low, high] as the file gives it: an integer, or a number with a zero
// fraction (3.0, as some tools write every number). False with the reason otherwise.
bool WholeNumber(const CompactJson::Value& j, double low, double high, std::int64_t& out, const char*& why) {
  // Set first, so that a plain false below already carries this reason; 3.5 ends that way, while
  // 3.0 gives 3.
  why = "expected a whole number";
  // Unsigned numbers go first, since one above the int64 range would turn negative if read as
  // signed. Low needs no test here because both callers pass 0 or less.
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    if (static_cast<double>(u) > high) return (why = "number out of range"), false;
    out = static_cast<std::int64_t>(u);
    return true;
  }
  if (j.is_number_integer()) {
    out = j.get<std::int64_t>();
  } else if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    // The range must be tested before the cast: converting a double that int64 cannot hold is
    // undefined.
    if (d < low || d > high) return (why = "number out of range"), false;
    out = static_cast<std::int64_t>(d);
  } else {
    return false;
  }
  if (static_cast<double>(out) < low || static_cast<double>(out) > high) return (why = "number out of range"), false;
  return true;
}
}  // namespace

void JsonReader::Value(const char* name, int& v) {
  if (const CompactJson::Value* j = Get(name)) {
    std::int64_t x = 0;
    const char* why = nullptr;
    if (!WholeNumber(*j, INT32_MIN, INT32_MAX, x, why)) Fail(name, why);
    v = static_cast<int>(x);
  }
}
void JsonReader::Value(const char* name, unsigned& v) {
  if (const CompactJson::Value* j = Get(name)) {
    std::int64_t x = 0;
    const char* why = nullptr;
    // An integer such as -5 is stored in x before the range test fails, which lets the message say
    // what is wrong. A negative written as -5.0 leaves x at 0 and gets the range message.
    if (!WholeNumber(*j, 0, UINT32_MAX, x, why) || x < 0) Fail(name, x < 0 ? "expected a whole number not below 0" : why);
    v = static_cast<unsigned>(x);
  }
}
void JsonReader::Value(const char* name, float& v) {
  if (const CompactJson::Value* j = Get(name)) {
    if (!j->is_number()) Fail(name, "expected a number");
    v = j->get<float>();
  }
}
void JsonReader::Value(const char* name, double& v) {
  if (const CompactJson::Value* j = Get(name)) {
    if (!j->is_number()) Fail(name, "expected a number");
    v = j->get<double>();
  }
}
void JsonReader::Value(const char* name, std::string& v) {
  if (const CompactJson::Value* j = Get(name)) {
    if (!j->is_string()) Fail(name, "expected a text");
    v.assign(j->str());
  }
}

// Fills N floats in a row starting at out, so the vector callers pass x and rely on the other
// components following it. The list must have exactly N numbers; an absent field leaves out
// untouched.
template <std::size_t N> void JsonReader::Floats(const char* name, float* out) {
  if (const CompactJson::Value* j = Get(name)) {
    if (!j->is_array() || j->size() != N) Fail(name, "expected a list of " + std::to_string(N) + " numbers");
    for (std::size_t i = 0; i < N; ++i) {
      if (!(*j)[i].is_number()) Fail(name, "expected a list of " + std::to_string(N) + " numbers");
      out[i] = (*j)[i].get<float>();
    }
  }
}

void JsonReader::Value(const char* name, glm::vec2& v) { Floats<2>(name, &v.x); }
void JsonReader::Value(const char* name, glm::vec3& v) { Floats<3>(name, &v.x); }
void JsonReader::Value(const char* name, glm::vec4& v) { Floats<4>(name, &v.x); }
void JsonReader::Value(const char* name, glm::ivec2& v) {
  float f[2] = {float(v.x), float(v.y)};
  Floats<2>(name, f);
  v = glm::ivec2(int(f[0]), int(f[1]));
}
void JsonReader::Value(const char* name, glm::quat& v) {
  // Starts from the current value, so an absent field changes nothing. The file order is x, y, z,
  // w but the constructor takes w first: [0, 0, 0, 1] becomes the identity.
  float f[4] = {v.x, v.y, v.z, v.w};
  Floats<4>(name, f);
  v = glm::quat(f[3], f[0], f[1], f[2]);
}
void JsonReader::Value(const char* name, Curve& v) {
  if (const CompactJson::Value* j = Get(name)) {
    // Errors from the curve's own parsing know neither file nor field, so they are thrown again
    // with both.
    try {
      from_json(j->ToJson(), v);
    } catch (const std::exception& e) {
      Fail(name, e.what());
    }
  }
}

// Null is applied at once; an id is only queued. The fixup keeps the field's address, so whatever
// holds the field must not move before the fixups are applied. That is why Field resizes a list
// before visiting its elements.
void JsonReader::Ref(const char* name, RefFixup::Kind kind, void* field, ComponentRefSetter set) {
  const CompactJson::Value* j = Get(name);
  if (!j) return;
  if (j->is_null()) {
    if (kind == RefFixup::Kind::Component) set(field, nullptr);
    else if (kind == RefFixup::Kind::Object) *static_cast<SceneObject**>(field) = nullptr;
    else *static_cast<Node**>(field) = nullptr;
    return;
  }
  if (!j->is_number_integer()) Fail(name, "expected a reference id or null");
  if (!_fixups) Fail(name, "references are not allowed here");
  // Steps back over the advance made by Get, and matters only for list elements, where the message
  // shows this number instead of a name.
  std::size_t index = _stack.back().Index == 0 ? 0 : _stack.back().Index - 1;
  const std::uint32_t container = ContainerPlace();
  _fixups->List.push_back({kind, container, j->get<std::int64_t>(), field, set, name, static_cast<std::uint32_t>(index),
                           static_cast<std::int32_t>(_row)});
}

void JsonReader::ObjectRef(const char* name, SceneObject*& v) { Ref(name, RefFixup::Kind::Object, &v, nullptr); }
void JsonReader::NodeRef(const char* name, Node*& v) { Ref(name, RefFixup::Kind::Node, &v, nullptr); }
void JsonReader::ComponentRef(const char* name, Component*, void* field, ComponentRefSetter set) {
  Ref(name, RefFixup::Kind::Component, field, set);
}

bool JsonReader::BeginRecord(const char* name) {
  // Read before Get advances it, so this is the element's own number and needs no minus one. It
  // names the frame in error paths.
  std::size_t index = _stack.back().Index;
  const CompactJson::Value* j = Get(name);
  if (!j) return false;
  if (!j->is_object()) Fail(name, "expected an object");
  _stack.push_back({j, 0, name ? std::string(name) : std::to_string(index), NoPlace});
  return true;
}
void JsonReader::EndRecord() { _stack.pop_back(); }

bool JsonReader::BeginArray(const char* name, std::size_t& size) {
  std::size_t index = _stack.back().Index;
  const CompactJson::Value* j = Get(name);
  if (!j) return false;
  if (!j->is_array()) Fail(name, "expected a list");
  // The stored size may differ from the field's. A fixed array of 3 given 5 values reads the first
  // 3; given 2, its last element keeps its value.
  size = j->size();
  _stack.push_back({j, 0, name ? std::string(name) : std::to_string(index), NoPlace});
  return true;
}
// The parent's index already moved on when the list was opened, so after the pop its next unnamed
// value is the following element.
void JsonReader::EndArray() { _stack.pop_back(); }

// Players may edit a save or the settings by hand: name the line and column, as for levels.
json JsonRecords::Parse(const std::string& text, const std::string& fileName) { return JsonText::Parse(text, fileName); }

}  // namespace qr
