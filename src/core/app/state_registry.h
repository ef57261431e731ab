#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <utility>
#include <vector>

namespace quarnel {

[[noreturn]] void fail_unregistered_state(const char* type_name);

// Shared state objects, one per type, handed out by type. They live as long as
// the registry; asking for a type that was never registered is a programming error.
class StateRegistry {
 public:
  template <class T>
  T& add(std::unique_ptr<T> object) {
    T& ref = *object;
    std::unique_lock lock(mutex_);
    entries_.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object))});
    return ref;
  }

  template <class T>
  T& get() const {
    if (T* found = find<T>()) return *found;
    fail_unregistered_state(typeid(T).name());
  }

  template <class T>
  T* find() const {
    std::shared_lock lock(mutex_);
    for (const auto& entry : entries_)
      if (entry.type == std::type_index(typeid(T))) return static_cast<T*>(entry.object.get());
    return nullptr;
  }

 private:
  struct Entry {
    std::type_index type;
    std::shared_ptr<void> object;
  };
  mutable std::shared_mutex mutex_;
  std::vector<Entry> entries_;  // in registration order
};

}  // namespace quarnel
