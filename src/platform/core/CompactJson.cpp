/*
 * Builds a JSON document as one flat run of 16-byte slots and reads it in place. Builder events
 * collect each open container's members in a frame; when the container closes, they are written
 * side by side and a single record for it joins the frame above. Children therefore precede their
 * parent, and the root takes the last slot. Links are distances from a value's own slot, so they
 * stay right wherever the whole block lies. From and ToJson convert to and from nlohmann's tree
 * with an explicit stack.
 */
#include "platform/core/CompactJson.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <stdexcept>

namespace qr {

using nlohmann::json;

// Even an empty document holds one null slot, because Root reads the last slot without checking
// the count.
CompactJson::CompactJson() {
  Builder b;
  b.null();
  *this = b.Finish();
}

CompactJson::CompactJson(PageBlock values, std::size_t count)
    : _values(std::move(values)), _count(count) {}

const CompactJson::Value& CompactJson::Root() const { return Values()[_count - 1]; }

std::size_t CompactJson::Bytes() const { return _count * sizeof(Value); }

// ---- values ----

std::size_t CompactJson::Value::size() const {
  switch (_kind) {
    case Kind::Null: return 0;
    case Kind::Array:
    case Kind::Object: return _count;
    default: return 1;
  }
}

CompactJson::Value::Iterator CompactJson::Value::begin() const {
  if (_kind == Kind::Array) return Iterator(Items(), nullptr);
  if (_kind == Kind::Object) return Iterator(Values(), Keys());
  return end();
}

CompactJson::Value::Iterator CompactJson::Value::end() const {
  if (_kind == Kind::Array) return Iterator(Items() + _count, nullptr);
  if (_kind == Kind::Object) return Iterator(Values() + _count, Keys() + _count);
  // Any value's end compares unequal to a member.
  return Iterator(this + 1, nullptr);
}

CompactJson::Value::Iterator CompactJson::Value::find(std::string_view key) const {
  if (_kind != Kind::Object) return end();
  const Value* keys = Keys();
  // Binary search over [low, high), which relies on the name order and the unique names that
  // end_object leaves.
  std::size_t low = 0, high = _count;
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    // Names mostly differ in their first byte: that decides without a call to compare.
    const std::string_view name(reinterpret_cast<const char*>(keys + mid + keys[mid]._at), keys[mid]._count);
    // Bytes compare as unsigned, the order the names were sorted in. With signed characters, names
    // starting at 0x80 or above would be searched for on the wrong side.
    int c;
    if (!name.empty() && !key.empty() && name[0] != key[0])
      c = static_cast<unsigned char>(name[0]) < static_cast<unsigned char>(key[0]) ? -1 : 1;
    else
      c = name.compare(key);
    if (c == 0) return Iterator(Values() + mid, keys + mid);
    if (c < 0) low = mid + 1;
    else high = mid;
  }
  return end();
}

const char* CompactJson::Value::type_name() const {
  switch (_kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    default: return "number";
  }
}

json CompactJson::Value::ToJson() const {
  auto scalar = [](const Value& v) -> json {
    // Containers come out empty here and are filled by the loop below.
    switch (v._kind) {
      case Kind::Boolean: return v._bool;
      case Kind::Integer: return v._int;
      case Kind::Unsigned: return v._unsigned;
      case Kind::Float: return v._float;
      case Kind::String: return std::string(v.str());
      case Kind::Array: return json::array();
      case Kind::Object: return json::object();
      default: return nullptr;
    }
  };
  // Without recursion, like the walk the other way.
  struct Open {
    const Value* From;
    json* To;
    std::size_t Next;
  };
  json out = scalar(*this);
  std::vector<Open> open;
  if (is_structured()) open.push_back({this, &out, 0});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.Next == top.From->_count) {
      open.pop_back();
      continue;
    }
    const std::size_t i = top.Next++;
    json* slot;
    const Value* v;
    if (top.From->is_object()) {
      v = &top.From->Values()[i];
      slot = &(*top.To)[std::string(top.From->Keys()[i].str())];
    } else {
      v = &top.From->Items()[i];
      // Growing the list may move its elements, but a child opened earlier has been finished and
      // popped by then, so no stacked pointer still refers to one.
      top.To->push_back(nullptr);
      slot = &top.To->back();
    }
    *slot = scalar(*v);
    // The push may reallocate the stack and leave top dangling, so it comes last and Next was
    // advanced earlier.
    if (v->is_structured()) open.push_back({v, slot, 0});
  }
  return out;
}

// ---- building ----

CompactJson::Builder::Builder(const std::atomic<bool>* stop) : _frames(1), _stop(stop) { _frames[0].Object = false; }

// Returns a slot number, not a pointer, so that it stays valid when the block is resized. Capacity
// at least doubles: with 256 slots full, one more asks for 512.
std::size_t CompactJson::Builder::Reserve(std::size_t slots) {
  if (_used + slots > _capacity) {
    const std::size_t want = std::max<std::size_t>({_used + slots, _capacity * 2, 256});
    _slots.Resize(want * sizeof(Value));
    _capacity = want;
  }
  const std::size_t at = _used;
  _used += slots;
  return at;
}

void CompactJson::Builder::Store(std::size_t at, const Raw& r) {
  Value& v = Slots()[at];
  v._kind = r.Kind;
  v._count = r.Count;
  switch (r.Kind) {
    case Value::Kind::Null: v._int = 0; break;
    case Value::Kind::Boolean: v._bool = r.Bits != 0; break;
    case Value::Kind::Integer: v._int = static_cast<std::int64_t>(r.Bits); break;
    case Value::Kind::Unsigned: v._unsigned = r.Bits; break;
    case Value::Kind::Float: std::memcpy(&v._float, &r.Bits, sizeof(double)); break;
    case Value::Kind::String:
    case Value::Kind::Array:
    // Until now Bits was an absolute slot number; here it becomes a distance from the value's
    // final place. Members starting at slot 10 of a container stored at slot 25 give 10 - 25 =
    // -15.
    case Value::Kind::Object: v._at = static_cast<std::int64_t>(r.Bits) - static_cast<std::int64_t>(at); break;
  }
}

// The view points into the block, so it must not be kept across a Reserve.
std::string_view CompactJson::Builder::TextAt(const Raw& r) const {
  return std::string_view(reinterpret_cast<const char*>(Slots() + r.Bits), r.Count);
}

bool CompactJson::Builder::Put(Raw r) {
  _frames[_depth].Items.push_back(r);
  return true;
}

bool CompactJson::Builder::null() { return Put({Value::Kind::Null, 0, 0}); }
bool CompactJson::Builder::boolean(bool v) { return Put({Value::Kind::Boolean, 0, v ? 1u : 0u}); }
bool CompactJson::Builder::number_integer(std::int64_t v) {
  return Put({Value::Kind::Integer, 0, static_cast<std::uint64_t>(v)});
}
bool CompactJson::Builder::number_unsigned(std::uint64_t v) { return Put({Value::Kind::Unsigned, 0, v}); }
bool CompactJson::Builder::number_float(double v, const std::string&) {
  std::uint64_t bits;
  // Keeps the exact bit pattern, which Store copies back into the double.
  std::memcpy(&bits, &v, sizeof bits);
  return Put({Value::Kind::Float, 0, bits});
}

bool CompactJson::Builder::Text(std::string_view v) {
  if (v.size() > UINT32_MAX) throw std::length_error("a text of 4 GB or more");
  // Rounds up to whole slots: 17 bytes take (17 + 15) / 16 = 2, an empty text none.
  const std::size_t slots = (v.size() + sizeof(Value) - 1) / sizeof(Value);
  const std::size_t at = Reserve(slots);
  if (!v.empty()) std::memcpy(reinterpret_cast<char*>(Slots() + at), v.data(), v.size());
  const Raw r{Value::Kind::String, static_cast<std::uint32_t>(v.size()), at};
  // The flag set by key() sends this one text to the names; clearing it lets the next string count
  // as a value.
  if (_hasKey) {
    _hasKey = false;
    _frames[_depth].Keys.push_back(r);
    return true;
  }
  return Put(r);
}

bool CompactJson::Builder::key(std::string& v) {
  _hasKey = true;
  return Text(v);
}

bool CompactJson::Builder::Open(bool object) {
  // Returning false makes the SAX parser stop. Relaxed order is enough, as only the flag itself is
  // read.
  if (_stop && _stop->load(std::memory_order_relaxed)) return false;
  // Frames stay allocated after their container closes, so siblings at the same depth reuse the
  // vectors' memory.
  if (++_depth == _frames.size()) _frames.emplace_back();
  Frame& f = _frames[_depth];
  f.Object = object;
  f.Items.clear();
  f.Keys.clear();
  return true;
}


bool CompactJson::Builder::end_array() {
  Frame& f = _frames[_depth];
  const std::size_t n = f.Items.size();
  if (n > UINT32_MAX) throw std::length_error("a list of 4 billion values or more");
  const std::size_t at = Reserve(n);
  for (std::size_t i = 0; i < n; ++i) Store(at + i, f.Items[i]);
  // Stepping out first makes Put add the finished list to the parent's frame.
  --_depth;
  return Put({Value::Kind::Array, static_cast<std::uint32_t>(n), at});
}

bool CompactJson::Builder::end_object() {
  Frame& f = _frames[_depth];
  const std::size_t n = f.Items.size();
  if (n > UINT32_MAX) throw std::length_error("an object of 4 billion members or more");
  // Name order, the last of equal names first so that it is the one kept.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  bool sorted = true;
  // The strict comparison also treats equal names as unsorted, so repeats reach the branch that
  // removes them.
  for (std::size_t i = 1; i < n && sorted; ++i) sorted = TextAt(f.Keys[i - 1]) < TextAt(f.Keys[i]);
  if (!sorted) {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const int c = TextAt(f.Keys[a]).compare(TextAt(f.Keys[b]));
      // Names b, a, b at 0, 1, 2 sort to 1, 2, 0; unique then drops 0 and keeps the later b.
      return c < 0 || (c == 0 && a > b);
    });
    order.erase(std::unique(order.begin(), order.end(),
                            [&](std::uint32_t a, std::uint32_t b) { return TextAt(f.Keys[a]) == TextAt(f.Keys[b]); }),
                order.end());
  }
  const std::size_t kept = order.size();
  // All names, then all values, the layout that Keys() and Values() expect.
  const std::size_t at = Reserve(2 * kept);
  for (std::size_t i = 0; i < kept; ++i) {
    Store(at + i, f.Keys[order[i]]);
    Store(at + kept + i, f.Items[order[i]]);
  }
  --_depth;
  return Put({Value::Kind::Object, static_cast<std::uint32_t>(kept), at});
}

CompactJson CompactJson::Builder::Finish() {
  Frame& top = _frames[0];
  // Without any event the document is null; after several top values the last one counts.
  const Raw root = top.Items.empty() ? Raw{Value::Kind::Null, 0, 0} : top.Items.back();
  // For {"a":[1,2]} the text is in slot 0, the numbers in 1 and 2, the name and list in 3 and 4,
  // and the root in 5.
  const std::size_t at = Reserve(1);
  Store(at, root);
  // Gives up the spare capacity left by doubling before the block is handed over.
  _slots.Resize(_used * sizeof(Value));
  CompactJson doc(std::move(_slots), _used);
  _slots = PageBlock();
  _used = _capacity = 0;
  _depth = 0;
  top.Items.clear();
  return doc;
}

namespace {
// Without recursion: a record's text may nest deeper than any stack.
void Walk(const json& root, CompactJson::Builder& b) {
  struct Open {
    const json* Container;
    json::const_iterator Next;
  };
  std::vector<Open> open;
  // Emits a scalar at once, but for a container only its start; the loop sends the members and the
  // end.
  auto put = [&](const json& j) {
    switch (j.type()) {
      case json::value_t::boolean: b.boolean(j.get<bool>()); break;
      case json::value_t::number_integer: b.number_integer(j.get<std::int64_t>()); break;
      case json::value_t::number_unsigned: b.number_unsigned(j.get<std::uint64_t>()); break;
      case json::value_t::number_float: b.number_float(j.get<double>(), {}); break;
      case json::value_t::string: {
        std::string s = j.get<std::string>();
        b.string(s);
        break;
      }
      case json::value_t::array:
        b.start_array(j.size());
        open.push_back({&j, j.cbegin()});
        break;
      case json::value_t::object:
        b.start_object(j.size());
        open.push_back({&j, j.cbegin()});
        break;
      // Binary and discarded values end up as null too.
      default: b.null(); break;
    }
  };
  put(root);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.Next == top.Container->cend()) {
      if (top.Container->is_object()) b.end_object();
      else b.end_array();
      open.pop_back();
      continue;
    }
    auto it = top.Next++;
    if (top.Container->is_object()) {
      std::string k = it.key();
      // Must come directly before the member's value, since the builder pairs names and values by
      // position.
      b.key(k);
    }
    put(*it);  // may grow open: top is not used after this
  }
}
}  // namespace

// This builder has no stop flag, so Walk can ignore what the events return.
CompactJson CompactJson::From(const json& j) {
  Builder b;
  Walk(j, b);
  return b.Finish();
}

}  // namespace qr
