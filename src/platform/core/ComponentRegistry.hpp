#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/Component.hpp"

namespace qr {

// Component classes by stored name, so scene files and copies can make them.
// Each subsystem registers its classes in one function (RegisterXxxComponents).
class ComponentRegistry {
 public:
  using Factory = std::unique_ptr<Component> (*)();
  template <class T> static void Register() {
    Entry e;
    e.Make = [] {
      std::unique_ptr<Component> c = std::make_unique<T>();
      InitComponentHooks<T>(c.get());
      return c;
    };
    Map()[T::StaticTypeName] = e;
  }
  // The maker of a class, for code that makes many (copies); nullptr when unknown.
  static Factory FactoryOf(const std::string& typeName);
  // A new default component of that class, or nullptr for an unknown name.
  static std::unique_ptr<Component> Make(const std::string& typeName);
  static bool IsRegistered(const std::string& typeName) { return Map().count(typeName) != 0; }

 private:
  struct Entry {
    Factory Make = nullptr;
  };
  static std::unordered_map<std::string, Entry>& Map();
};

}  // namespace qr
