#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace qr {

// Named assets of one kind (materials, meshes, curves...), loaded on first use through the
// loader the owning subsystem installs.
template <class T>
class AssetStore {
 public:
  using Loader = std::function<std::unique_ptr<T>(const std::string& name)>;
  static void SetLoader(Loader loader) { LoaderRef() = std::move(loader); }
  // The asset of that name, loading it once; nullptr when there is none.
  static T* Find(const std::string& name) {
    auto& map = Map();
    auto it = map.find(name);
    if (it != map.end()) return it->second.get();
    if (!LoaderRef()) return nullptr;
    auto made = LoaderRef()(name);
    T* raw = made.get();
    if (made) map.emplace(name, std::move(made));
    return raw;
  }
  static void Add(const std::string& name, std::unique_ptr<T> asset) { Map()[name] = std::move(asset); }
  static void Clear() { Map().clear(); }

 private:
  static std::unordered_map<std::string, std::unique_ptr<T>>& Map() {
    static std::unordered_map<std::string, std::unique_ptr<T>> map;
    return map;
  }
  static Loader& LoaderRef() {
    static Loader loader;
    return loader;
  }
};

// A stored reference to an asset by name; resolved lazily.
template <class T>
struct AssetRef {
  using IsAssetRef = void;
  std::string Name;
  AssetRef() = default;
  AssetRef(std::string name) : Name(std::move(name)) {}
  T* Get() const {
    if (!_cached && !Name.empty()) _cached = AssetStore<T>::Find(Name);
    return _cached;
  }
  void Reset() { _cached = nullptr; }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  mutable T* _cached = nullptr;
};

}  // namespace qr
