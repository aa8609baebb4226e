#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/PageBlock.hpp"

namespace qr {

// A parsed JSON document in one flat block: every value takes 16 bytes, the members of a list
// or an object lie side by side and texts are stored among them. A third of the size of
// nlohmann::json's tree, made without an allocation per value and freed at once (straight back
// to the system: see PageBlock), which counts for level files of a megabyte kept between loads. Read with the calls of nlohmann::json
// (is_object, find, size, get...), so code reading a scene looks the same. As in
// nlohmann::json, an object's members are in name order and of a repeated name the last wins.
class CompactJson {
 public:
  class Value;
  class Builder;

  CompactJson();  // null
  CompactJson(CompactJson&&) noexcept = default;
  CompactJson& operator=(CompactJson&&) noexcept = default;

  const Value& Root() const;
  // Bytes held.
  std::size_t Bytes() const;
  static CompactJson From(const nlohmann::json& j);

 private:
  CompactJson(PageBlock values, std::size_t count);
  const Value* Values() const { return static_cast<const Value*>(_values.Data()); }
  PageBlock _values;
  std::size_t _count = 0;
};

// One value. It lives in its document and finds its members by their distance from itself,
// so it can be neither copied nor moved: hold references and pointers.
class CompactJson::Value {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

  Value() = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  Kind kind() const { return _kind; }
  bool is_null() const { return _kind == Kind::Null; }
  bool is_boolean() const { return _kind == Kind::Boolean; }
  bool is_number() const { return _kind == Kind::Integer || _kind == Kind::Unsigned || _kind == Kind::Float; }
  // As in nlohmann::json: an unsigned number is an integer too.
  bool is_number_integer() const { return _kind == Kind::Integer || _kind == Kind::Unsigned; }
  bool is_number_unsigned() const { return _kind == Kind::Unsigned; }
  bool is_number_float() const { return _kind == Kind::Float; }
  bool is_string() const { return _kind == Kind::String; }
  bool is_array() const { return _kind == Kind::Array; }
  bool is_object() const { return _kind == Kind::Object; }
  bool is_structured() const { return is_array() || is_object(); }
  // Members of a list or an object; 0 for null, 1 for any other value.
  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // Element i of a list, i < size().
  const Value& operator[](std::size_t i) const { return Items()[i]; }

  // Walks a list's elements or an object's members; key() is an object member's name.
  class Iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Value;
    using pointer = const Value*;
    using reference = const Value&;
    using iterator_category = std::forward_iterator_tag;
    Iterator() = default;
    const Value& operator*() const { return *_value; }
    const Value* operator->() const { return _value; }
    const Value& value() const { return *_value; }
    std::string_view key() const { return _key->str(); }
    Iterator& operator++() {
      ++_value;
      if (_key) ++_key;
      return *this;
    }
    bool operator==(const Iterator& o) const { return _value == o._value; }

   private:
    friend class Value;
    Iterator(const Value* value, const Value* key) : _value(value), _key(key) {}
    const Value* _value = nullptr;
    const Value* _key = nullptr;
  };
  Iterator begin() const;
  Iterator end() const;
  // The member of that name, end() when there is none or this is no object.
  Iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The member of that name, which must be there.
  const Value& operator[](std::string_view key) const { return *find(key); }

  // The value as T, converted as nlohmann::json converts; the kind must fit (callers check).
  template <class T> T get() const {
    if constexpr (std::is_same_v<T, bool>) {
      return _bool;
    } else if constexpr (std::is_same_v<T, std::string>) {
      return std::string(str());
    } else {
      static_assert(std::is_arithmetic_v<T>);
      switch (_kind) {
        case Kind::Integer: return static_cast<T>(_int);
        case Kind::Unsigned: return static_cast<T>(_unsigned);
        case Kind::Float: return static_cast<T>(_float);
        default: return T{};
      }
    }
  }
  // A text's characters (empty for other kinds).
  std::string_view str() const {
    return _kind == Kind::String ? std::string_view(reinterpret_cast<const char*>(this + _at), _count) : std::string_view();
  }
  const char* type_name() const;

  nlohmann::json ToJson() const;
  std::string dump() const { return ToJson().dump(); }

 private:
  friend class CompactJson;
  friend class Builder;
  const Value* Items() const { return this + _at; }
  // Object: the names (texts) first, then the values in the same order.
  const Value* Keys() const { return this + _at; }
  const Value* Values() const { return this + _at + _count; }

  Kind _kind;
  std::uint32_t _count;  // members, or a text's bytes
  union {
    bool _bool;
    std::int64_t _int;
    std::uint64_t _unsigned;
    double _float;
    std::int64_t _at;  // from this value to its members or characters, in values
  };
};
static_assert(sizeof(CompactJson::Value) == 16);

// Makes a document from the events of nlohmann::json's SAX parser (or any walk of a value).
class CompactJson::Builder {
 public:
  // A raised stop flag makes the next list or object fail the parse.
  explicit Builder(const std::atomic<bool>* stop = nullptr);
  bool null();
  bool boolean(bool v);
  bool number_integer(std::int64_t v);
  bool number_unsigned(std::uint64_t v);
  bool number_float(double v, const std::string&);
  bool string(std::string& v) { return Text(v); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(true); }
  bool key(std::string& v);
  bool end_object();
  bool start_array(std::size_t) { return Open(false); }
  bool end_array();
  // The document made; the builder is empty afterwards.
  CompactJson Finish();

 private:
  // A value before it has its place; containers and texts point at slots by number.
  struct Raw {
    Value::Kind Kind;
    std::uint32_t Count;
    std::uint64_t Bits;
  };
  struct Frame {
    bool Object;
    std::vector<Raw> Items;
    std::vector<Raw> Keys;
  };
  bool Open(bool object);
  bool Text(std::string_view v);
  bool Put(Raw r);
  std::size_t Reserve(std::size_t slots);
  void Store(std::size_t at, const Raw& r);
  std::string_view TextAt(const Raw& r) const;

  Value* Slots() const { return static_cast<Value*>(_slots.Data()); }
  PageBlock _slots;
  std::size_t _used = 0, _capacity = 0;
  std::vector<Frame> _frames;  // containers being read; the first holds the top value
  std::size_t _depth = 0;
  bool _hasKey = false;
  const std::atomic<bool>* _stop;
};

}  // namespace qr
