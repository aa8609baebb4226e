#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Curve.hpp"

namespace qr {

class SceneObject;
class Node;
class Component;
class FieldVisitor;

// Writes a found component into a typed pointer field; false when it is of the wrong class.
using ComponentRefSetter = bool (*)(void* field, Component* value);

template <class T>
concept StoredRecord = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class T>
concept NamedAsset = requires(T& t) {
  { t.Name } -> std::convertible_to<std::string>;
  typename T::IsAssetRef;
};

// Visits the stored fields of a component or plain record by name. The same Fields()
// function serves loading (the visitor writes the fields), saving and copying (it reads them).
// A field missing from a file keeps its default.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  // True when the visitor writes into the fields.
  virtual bool IsLoading() const = 0;

  virtual void Value(const char* name, bool& v) = 0;
  virtual void Value(const char* name, int& v) = 0;
  virtual void Value(const char* name, unsigned& v) = 0;
  virtual void Value(const char* name, float& v) = 0;
  virtual void Value(const char* name, double& v) = 0;
  virtual void Value(const char* name, std::string& v) = 0;
  virtual void Value(const char* name, glm::vec2& v) = 0;
  virtual void Value(const char* name, glm::vec3& v) = 0;
  virtual void Value(const char* name, glm::vec4& v) = 0;
  virtual void Value(const char* name, glm::ivec2& v) = 0;
  virtual void Value(const char* name, glm::quat& v) = 0;
  virtual void Value(const char* name, Curve& v) = 0;
  virtual void ObjectRef(const char* name, SceneObject*& v) = 0;
  virtual void NodeRef(const char* name, Node*& v) = 0;
  virtual void ComponentRef(const char* name, Component* current, void* field, ComponentRefSetter set) = 0;
  // A nested record; false when a loading visitor finds none (the record keeps its values).
  virtual bool BeginRecord(const char* name) = 0;
  virtual void EndRecord() = 0;
  // A list; saving passes the size in, loading gets the stored size out. False: no list.
  virtual bool BeginArray(const char* name, std::size_t& size) = 0;
  virtual void EndArray() = 0;

  // Typed entry point for any stored field; elements of lists pass a null name.
  template <class T> void Field(const char* name, T& v);
};

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};

// C stays a parameter so that Component need not be complete here.
template <class T, class C = Component> bool SetComponentRef(void* field, C* value) {
  if (!value) {
    *static_cast<T**>(field) = nullptr;
    return true;
  }
  T* typed = value->template As<T>();
  if (!typed) return false;
  *static_cast<T**>(field) = typed;
  return true;
}
}  // namespace detail

template <class T> void FieldVisitor::Field(const char* name, T& v) {
  if constexpr (std::is_enum_v<T>) {
    int i = static_cast<int>(v);
    Value(name, i);
    if (IsLoading()) v = static_cast<T>(i);
  } else if constexpr (std::is_same_v<T, SceneObject*>) {
    ObjectRef(name, v);
  } else if constexpr (std::is_same_v<T, Node*>) {
    NodeRef(name, v);
  } else if constexpr (std::is_pointer_v<T>) {
    using U = std::remove_pointer_t<T>;
    static_assert(std::is_base_of_v<Component, U>, "pointer fields must point to components, objects or nodes");
    ComponentRef(name, v, &v, &detail::SetComponentRef<U>);
  } else if constexpr (detail::IsVector<T>::value) {
    std::size_t n = v.size();
    if (!BeginArray(name, n)) return;
    if (IsLoading()) v.resize(n);
    for (std::size_t i = 0; i < n && i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, std::vector<bool>>) {
        bool b = v[i];
        Value(nullptr, b);
        v[i] = b;
      } else {
        Field(nullptr, v[i]);
      }
    }
    EndArray();
  } else if constexpr (detail::IsStdArray<T>::value) {
    std::size_t n = v.size();
    if (!BeginArray(name, n)) return;
    for (std::size_t i = 0; i < n && i < v.size(); ++i) Field(nullptr, v[i]);
    EndArray();
  } else if constexpr (NamedAsset<T>) {
    Value(name, v.Name);
    if (IsLoading()) v.Reset();
  } else if constexpr (StoredRecord<T>) {
    if (!BeginRecord(name)) return;
    v.Fields(*this);
    EndRecord();
  } else {
    Value(name, v);
  }
}

}  // namespace qr
