#pragma once

#include "app/storage/storage_fs.h"

// Sends the storage steps through the injector while it lives; the next test sees real files.
class FsFaultGuard {
 public:
  explicit FsFaultGuard(detail::FsFaultInjector injector) { detail::setFsFaultInjector(std::move(injector)); }
  ~FsFaultGuard() { detail::setFsFaultInjector({}); }
  FsFaultGuard(const FsFaultGuard&) = delete;
  FsFaultGuard& operator=(const FsFaultGuard&) = delete;
};
