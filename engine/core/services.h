#pragma once
// Game-wide services by type: what the app or a test installs for the parts that need it
// (the simulated ad networks, the review service, the launch options). A missing service is
// an error the caller can report, never an abort.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace eng {

class Service {
 public:
  virtual ~Service() = default;
};

class MissingService : public std::runtime_error {
 public:
  explicit MissingService(const std::type_info& type)
      : std::runtime_error(std::string("service missing: ") + type.name()) {}
};

class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  template <class T>
  T* find() const {
    for (auto& [type, s] : entries_)
      if (type == typeid(T)) return static_cast<T*>(s.get());
    return nullptr;
  }
  template <class T>
  T& get() const {
    if (T* t = find<T>()) return *t;
    throw MissingService(typeid(T));
  }
  // Installs s, replacing the service of that type if there is one.
  template <class T>
  T& set(std::unique_ptr<T> s) {
    T& ref = *s;
    for (auto& [type, old] : entries_)
      if (type == typeid(T)) {
        old = std::move(s);
        return ref;
      }
    entries_.push_back({typeid(T), std::move(s)});
    return ref;
  }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> entries_;
};

}  // namespace eng
