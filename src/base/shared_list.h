#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// An immutable list shared between state values: copying a state copies the pointer, and a
// changed list is a new object, so "unchanged" is pointer identity.
template <typename T>
using SharedList = std::shared_ptr<const std::vector<T>>;

template <typename T>
SharedList<T> makeSharedList(std::vector<T> items = {}) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// The list's elements, or an empty list for a null pointer.
template <typename T>
const std::vector<T>& listItems(const SharedList<T>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

// A list whose records are shared between its versions: a changed list copies one pointer per
// record and makes only the records that changed, so a list of hundreds of records with many
// text fields costs little to change by one. Read-only: iteration gives const T&.
template <typename T>
class RecordList {
 public:
  using value_type = T;
  using Slot = std::shared_ptr<const T>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    explicit const_iterator(typename std::vector<Slot>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++at_; return old; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --at_; return old; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    typename std::vector<Slot>::const_iterator at_;
  };
  using iterator = const_iterator;

  RecordList() = default;
  explicit RecordList(std::vector<T> items) {
    slots_.reserve(items.size());
    for (T& item : items) slots_.push_back(std::make_shared<const T>(std::move(item)));
  }

  const_iterator begin() const { return const_iterator(slots_.begin()); }
  const_iterator end() const { return const_iterator(slots_.end()); }
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  const T& front() const { return *slots_.front(); }
  const T& back() const { return *slots_.back(); }
  const T& operator[](std::size_t index) const { return *slots_[index]; }
  const T& at(std::size_t index) const { return *slots_.at(index); }
  // Whether record index is the very object of other's record otherIndex (not just equal).
  bool sharesRecord(std::size_t index, const RecordList& other, std::size_t otherIndex) const {
    return slots_.at(index) == other.slots_.at(otherIndex);
  }

  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  RecordList appended(T value) const {
    RecordList next;
    next.slots_.reserve(slots_.size() + 1);
    next.slots_ = slots_;
    next.slots_.push_back(std::make_shared<const T>(std::move(value)));
    return next;
  }
  template <typename Pred>
  RecordList filtered(Pred keep) const {
    RecordList next;
    next.slots_.reserve(slots_.size());
    for (const Slot& slot : slots_) {
      if (keep(*slot)) next.slots_.push_back(slot);
    }
    return next;
  }
  // Every record that matches becomes value (one shared copy of it).
  template <typename Pred>
  RecordList replaced(Pred matches, const T& value) const {
    RecordList next;
    next.slots_.reserve(slots_.size());
    Slot replacement;
    for (const Slot& slot : slots_) {
      if (!matches(*slot)) {
        next.slots_.push_back(slot);
        continue;
      }
      if (!replacement) replacement = std::make_shared<const T>(value);
      next.slots_.push_back(replacement);
    }
    return next;
  }

  friend bool operator==(const RecordList& a, const RecordList& b) {
    if (a.slots_.size() != b.slots_.size()) return false;
    for (std::size_t i = 0; i < a.slots_.size(); ++i) {
      if (a.slots_[i] != b.slots_[i] && !(*a.slots_[i] == *b.slots_[i])) return false;
    }
    return true;
  }

 private:
  std::vector<Slot> slots_;
};

// An immutable record list shared between state values, like SharedList.
template <typename T>
using SharedRecordList = std::shared_ptr<const RecordList<T>>;

template <typename T>
SharedRecordList<T> makeSharedRecordList(std::vector<T> items = {}) {
  return std::make_shared<const RecordList<T>>(std::move(items));
}
template <typename T>
SharedRecordList<T> makeSharedRecordList(RecordList<T> list) {
  return std::make_shared<const RecordList<T>>(std::move(list));
}

template <typename T>
const RecordList<T>& listItems(const SharedRecordList<T>& list) {
  static const RecordList<T> empty;
  return list ? *list : empty;
}
