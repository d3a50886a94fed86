#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

// A set of ids asked about many times in a row (every port of the register against the hosts
// of one namespace). Keyed on an id's length and last characters, where generated ids differ,
// so most answers cost a few loads and no hashing of the whole text; a hit is confirmed in
// full. The views must outlive the set.
class ResourceIdSet {
 public:
  explicit ResourceIdSet(std::vector<QStringView> ids) : ids_(std::move(ids)) {
    std::size_t size = 8;
    while (size < ids_.size() * 2) size *= 2;
    mask_ = size - 1;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
      if (contains(ids_[i])) continue;
      std::size_t slot = keyOf(ids_[i]) & mask_;
      while (slots_[slot] != 0) slot = (slot + 1) & mask_;
      slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }

  bool contains(QStringView id) const {
    for (std::size_t slot = keyOf(id) & mask_; slots_[slot] != 0; slot = (slot + 1) & mask_) {
      if (ids_[slots_[slot] - 1] == id) return true;
    }
    return false;
  }

 private:
  static std::size_t keyOf(QStringView id) {
    std::uint64_t key = static_cast<std::uint64_t>(id.size());
    const qsizetype tail = id.size() < 4 ? id.size() : 4;
    for (qsizetype i = id.size() - tail; i < id.size(); ++i) key = key * 65599u + id[i].unicode();
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
  }

  std::vector<QStringView> ids_;
  std::vector<std::uint32_t> slots_;  // 0: empty, else index + 1 into ids_
  std::size_t mask_ = 0;
};
