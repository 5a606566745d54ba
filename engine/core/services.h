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
    // By the address of a per-type variable: comparing type_info would compare names.
    for (const Entry& e : entries_)
      if (e.key == &kKey<T>) return static_cast<T*>(e.service.get());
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
    for (Entry& e : entries_)
      if (e.key == &kKey<T>) {
        e.service = std::move(s);
        return ref;
      }
    entries_.push_back({&kKey<T>, std::move(s)});
    return ref;
  }
  void clear() { entries_.clear(); }

 private:
  template <class T>
  static inline char kKey = 0;  // only its address is used: one per service type
  struct Entry {
    const char* key;
    std::unique_ptr<Service> service;
  };
  std::vector<Entry> entries_;
};

}  // namespace eng
