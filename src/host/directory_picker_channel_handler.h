#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/platform/host_channels.h"

// Host side of "orvik.directoryPicker". A bookmark here is our own token, the standard Base64
// of the folder's absolute path; activating one checks that the folder exists and may be read
// and entered. The handler keeps two independent slots, the data root's folder and the current
// export folder.
class OrvikDirectoryPickerChannelHandler {
 public:
  explicit OrvikDirectoryPickerChannelHandler(QWidget* dialogParent = nullptr);

  void registerOn(HostChannels& channels);
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);

  const std::optional<QString>& activeDirectory() const { return activeDirectory_; }
  const std::optional<QString>& activeExportDirectory() const { return activeExportDirectory_; }

  static QString bookmarkFor(const QString& absolutePath);

  // Whether this user may read and enter a folder; tests replace it, since every folder is
  // open to root.
  using AccessCheck = std::function<bool(const QString& folder)>;
  void setAccessCheck(AccessCheck check) { accessCheck_ = std::move(check); }

 private:
  enum class Panel { directory, file };
  QCoro::Task<HostAnswer> pick(Panel panel, std::optional<QVariantMap> arguments);
  HostAnswer activateDirectoryBookmark(const std::optional<QVariantMap>& arguments);
  // A folder given as text ({"path"}): its bookmark when it is an existing folder this user may
  // read and enter, as the picker gives for a chosen one; else an error with the reason.
  HostAnswer bookmarkDirectory(const std::optional<QVariantMap>& arguments);
  HostAnswer activateExportDirectoryBookmark(const std::optional<QVariantMap>& arguments);

  QPointer<QWidget> dialogParent_;
  std::optional<QString> activeDirectory_;
  std::optional<QString> activeExportDirectory_;
  AccessCheck accessCheck_;
};
