#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/core/Component.hpp"

namespace qr {

// Component classes by stored name, so scene files and copies can make them.
// Each subsystem registers its classes in one function (RegisterXxxComponents).
class ComponentRegistry {
 public:
  using Factory = std::unique_ptr<Component> (*)();
  // A copy of a made component of the class (see Copyable).
  using Copier = std::unique_ptr<Component> (*)(const Component&);
  // What a class that copies of recorded trees copy whole registers: the copier and the size of
  // its objects (its references must lie within them).
  struct Copying {
    Copier Copy = nullptr;
    std::size_t Size = 0;
  };

  template <class T> static void Register() {
    Entry e;
    e.Make = [] {
      std::unique_ptr<Component> c = std::make_unique<T>();
      InitComponentHooks<T>(c.get());
      return c;
    };
    // A class says so with `static constexpr bool CopiedWhole = true;` when its copy
    // constructor makes what reading its stored fields into a new one makes (its other members
    // as a new one has them after that read), and reading its fields needs no object: the many
    // copies of a level's templates are then copied from one made apart instead of having
    // every field read again.
    if constexpr (requires { T::CopiedWhole; }) {
      static_assert(T::CopiedWhole && std::is_copy_constructible_v<T>);
      e.Copy.Copy = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
      e.Copy.Size = sizeof(T);
    }
    Map()[T::StaticTypeName] = e;
  }
  // The maker of a class, for code that makes many (copies); nullptr when unknown.
  static Factory FactoryOf(const std::string& typeName);
  // How a class is copied whole; no copier when it is not (or unknown).
  static Copying CopyingOf(const std::string& typeName);
  // A new default component of that class, or nullptr for an unknown name.
  static std::unique_ptr<Component> Make(const std::string& typeName);
  static bool IsRegistered(const std::string& typeName) { return Map().count(typeName) != 0; }

 private:
  struct Entry {
    Factory Make = nullptr;
    Copying Copy;
  };
  static std::unordered_map<std::string, Entry>& Map();
};

}  // namespace qr
