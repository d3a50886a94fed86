#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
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

// A list whose records are shared between its versions. Records sit behind their own pointers,
// grouped in fixed chunks that are shared too: a changed list copies one pointer per chunk and
// only the chunks it changes, so adding one record to a list of hundreds touches a few dozen
// reference counts instead of one per record. Read-only: iteration gives const T&.
template <typename T>
class RecordList {
 public:
  using value_type = T;

 private:
  using Slot = std::shared_ptr<const T>;
  // About the square root of the lists this is made for (hundreds of records): an append copies
  // the chunk pointers plus the last chunk's slots, and both stay small.
  static constexpr std::size_t kChunkSize = 32;
  struct Chunk {
    std::array<Slot, kChunkSize> slots;
  };
  using ChunkPointer = std::shared_ptr<const Chunk>;

  const Slot& slot(std::size_t index) const { return chunks_[index / kChunkSize]->slots[index % kChunkSize]; }

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const RecordList* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return *list_->slot(index_); }
    pointer operator->() const { return list_->slot(index_).get(); }
    reference operator[](difference_type n) const { return *list_->slot(index_ + std::size_t(n)); }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++index_; return old; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --index_; return old; }
    const_iterator& operator+=(difference_type n) { index_ += std::size_t(n); return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= std::size_t(n); return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return difference_type(a.index_) - difference_type(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    const RecordList* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;

  RecordList() = default;
  explicit RecordList(std::vector<T> items) {
    Builder builder(items.size());
    for (T& item : items) builder.push(std::make_shared<const T>(std::move(item)));
    *this = builder.finish();
  }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& front() const { return *slot(0); }
  const T& back() const { return *slot(size_ - 1); }
  const T& operator[](std::size_t index) const { return *slot(index); }
  const T& at(std::size_t index) const {
    if (index >= size_) throw std::out_of_range("RecordList::at");
    return *slot(index);
  }
  // Whether record index is the very object of other's record otherIndex (not just equal).
  bool sharesRecord(std::size_t index, const RecordList& other, std::size_t otherIndex) const {
    if (index >= size_ || otherIndex >= other.size_) throw std::out_of_range("RecordList::sharesRecord");
    return slot(index) == other.slot(otherIndex);
  }

  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  RecordList appended(T value) const {
    RecordList next;
    next.chunks_.reserve(size_ / kChunkSize + 1);
    next.chunks_ = chunks_;
    const std::size_t at = size_ % kChunkSize;
    auto chunk = at == 0 ? std::make_shared<Chunk>() : std::make_shared<Chunk>(*chunks_.back());
    chunk->slots[at] = std::make_shared<const T>(std::move(value));
    if (at == 0) {
      next.chunks_.push_back(std::move(chunk));
    } else {
      next.chunks_.back() = std::move(chunk);
    }
    next.size_ = size_ + 1;
    return next;
  }
  template <typename Pred>
  RecordList filtered(Pred keep) const {
    Builder builder(size_);
    for (std::size_t i = 0; i < size_; ++i) {
      if (keep(*slot(i))) builder.push(slot(i));
    }
    return builder.finish();
  }
  // Every record that matches becomes value (one shared copy of it); chunks without a match
  // stay shared.
  template <typename Pred>
  RecordList replaced(Pred matches, const T& value) const {
    RecordList next = *this;
    Slot replacement;
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      std::shared_ptr<Chunk> changed;
      const std::size_t filled = std::min(kChunkSize, size_ - c * kChunkSize);
      for (std::size_t i = 0; i < filled; ++i) {
        if (!matches(*chunks_[c]->slots[i])) continue;
        if (!replacement) replacement = std::make_shared<const T>(value);
        if (!changed) changed = std::make_shared<Chunk>(*chunks_[c]);
        changed->slots[i] = replacement;
      }
      if (changed) next.chunks_[c] = std::move(changed);
    }
    return next;
  }

  friend bool operator==(const RecordList& a, const RecordList& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (i % kChunkSize == 0 && a.chunks_[i / kChunkSize] == b.chunks_[i / kChunkSize]) {
        i += kChunkSize - 1;
        continue;
      }
      if (a.slot(i) != b.slot(i) && !(*a.slot(i) == *b.slot(i))) return false;
    }
    return true;
  }

 private:
  // Fills whole chunks in order.
  class Builder {
   public:
    explicit Builder(std::size_t expected) { list_.chunks_.reserve((expected + kChunkSize - 1) / kChunkSize); }
    void push(Slot value) {
      const std::size_t at = list_.size_ % kChunkSize;
      if (at == 0) {
        if (open_) list_.chunks_.push_back(std::move(open_));
        open_ = std::make_shared<Chunk>();
      }
      open_->slots[at] = std::move(value);
      ++list_.size_;
    }
    RecordList finish() {
      if (open_) list_.chunks_.push_back(std::move(open_));
      return std::move(list_);
    }

   private:
    RecordList list_;
    std::shared_ptr<Chunk> open_;
  };

  std::vector<ChunkPointer> chunks_;
  std::size_t size_ = 0;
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
