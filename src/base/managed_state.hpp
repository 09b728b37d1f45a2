// Process-wide values registered once by type, so every command handler and hook
// reaches the one instance of the process.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace orvane {

class ManagedState {
 public:
  // A second value of a type already registered is a programming error.
  template <class T, class... Args>
  T& manage(Args&&... args) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) {
      std::fprintf(stderr, "state for type '%s' is already being managed\n", typeid(T).name());
      std::fflush(stderr);
      std::_Exit(101);
    }
    auto owned = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    it->second = std::move(owned);
    return ref;
  }

  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace orvane
