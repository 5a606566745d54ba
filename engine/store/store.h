#pragma once
// Stored settings: signed 32-bit integers under exact, case-sensitive keys. An absent key
// reads 0. Every write replaces the whole value and is kept at once (the SQLite backend
// commits each write); reads come from an in-memory copy. The writes of one event (a
// purchase: the coins and the car) go inside a Batch, which keeps all of them or none.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace eng {

class Store {
 public:
  virtual ~Store() = default;
  // The value under key, 0 when absent.
  virtual std::int32_t get(std::string_view key) const = 0;
  virtual void set(std::string_view key, std::int32_t value) = 0;
  // Removes every key; every later read returns 0.
  virtual void erase_all() = 0;
  // Every stored key and value, sorted by key.
  virtual std::map<std::string, std::int32_t, std::less<>> all() const = 0;
  // False when writes are not kept beyond this run (in-memory, or an unwritable directory).
  virtual bool persistent() const = 0;
  // Grows with every set and erase_all, whatever they change: a value read from the store
  // may be kept and used again while this stays the same.
  virtual std::uint64_t write_count() const = 0;

  // Read, add, write; the sum saturates at the 32-bit limits instead of wrapping.
  // Returns the value written.
  std::int32_t add_saturating(std::string_view key, std::int64_t delta);

  // Groups every write made while it lives into one commit, made when the outermost batch
  // ends: a crash, a kill or a failed write keeps either all of them or none. Reads inside
  // the batch see its writes at once. Batches nest; only the outermost one commits.
  class Batch {
   public:
    explicit Batch(Store& store) : store_(store) { store_.begin_batch(); }
    ~Batch() { store_.end_batch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

 protected:
  // A store that keeps nothing beyond the run has nothing to group.
  virtual void begin_batch() {}
  virtual void end_batch() {}
};

// Adds with saturation at the 32-bit limits.
std::int32_t saturating_add(std::int32_t value, std::int64_t delta);

// A store that lives in memory only: tests, and play without a writable data directory.
class MemoryStore final : public Store {
 public:
  std::int32_t get(std::string_view key) const override;
  void set(std::string_view key, std::int32_t value) override;
  void erase_all() override {
    values_.clear();
    ++writes_;
  }
  std::map<std::string, std::int32_t, std::less<>> all() const override { return values_; }
  bool persistent() const override { return false; }
  std::uint64_t write_count() const override { return writes_; }

 private:
  std::map<std::string, std::int32_t, std::less<>> values_;
  std::uint64_t writes_ = 0;
};

}  // namespace eng
