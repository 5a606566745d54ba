#pragma once
// Ref<T>: the only way game code holds another object or component. It reads as empty once
// its target is destroyed, so "does the entry refer to an existing object" is a plain test
// and never a dangling pointer.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace eng {

// Base of everything a Ref can point at. The token dies with the target; Refs watch it.
class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<char>(0)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  virtual ~Lifetime() = default;

  const std::shared_ptr<char>& lifetime_token() const { return token_; }

 private:
  std::shared_ptr<char> token_;
};

[[noreturn]] inline void empty_ref_fault() {
  std::fputs("fatal: an empty Ref was dereferenced (its target was never set or was destroyed)\n", stderr);
  std::abort();
}

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  Ref(T& target) { reset(&target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    reset(other.get());
  }

  void reset(T* target = nullptr) {
    ptr_ = target;
    if (target)
      token_ = static_cast<const Lifetime*>(target)->lifetime_token();
    else
      token_.reset();
  }

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) empty_ref_fault();
    return p;
  }
  T& operator*() const { return *operator->(); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace eng
