#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/json_value.h"
#include "model/it_tools/it_tool_run_record.h"

// One tool of the catalogue.
struct ITToolItem {
  QString id;
  QString title;
  QString summary;
  QString status = defaultStatus();  // "ready", "beta" or "draft"
  bool favorite = false;
  QString platform;
  QString runMode;
  QStringList tags;
  QString templateLabel;
  QString templateText;  // stored as "template"
  QString outputPreview;
  QString safeInputHint;
  QString lastRunAt;
  QString lastEditedAt;
  QString owner;
  QStringList notes;
  std::vector<ITToolRunRecord> recentRuns;  // newest first

  static QString defaultStatus() { return QStringLiteral("draft"); }

  Json toJson() const;
  // Lenient; a missing status is "draft", tags and notes are taken as trimmed non-empty texts.
  static ITToolItem fromJson(const Json& json);
};
