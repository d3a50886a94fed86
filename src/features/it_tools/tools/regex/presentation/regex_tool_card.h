#pragma once

#include "features/it_tools/presentation/it_tool_text_card.h"
#include "features/it_tools/tools/regex/regex_tool_logic.h"

class QTimer;
class RegexToolEditors;

// The regular-expression card: a live preview of every match, recomputed off the UI thread on
// each change, and "运行", which also records. A running search ends at once when a newer change
// supersedes it, on "停止", or when its tab closes; one that runs long says so.
class RegexToolCard : public ItToolTextCard {
  Q_OBJECT
 public:
  RegexToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void refreshRegexToolPreview(bool recordRun = false, bool showMessage = false);
  void runRegexTool() { refreshRegexToolPreview(true, true); }
  void applyRegexExample(int index);
  void stopRegexToolPreview();
  // How long a search runs before the card says it is still running.
  void setSlowNoticeAfterForTests(int milliseconds) { slowNoticeAfterMs_ = milliseconds; }
  static QString slowNoticeText();
  // What the result line says while a search runs.
  static QString runningLabelText();

 protected:
  void showShownValues() override;
  QString jobKey() const override { return QStringLiteral("tool-regex-preview:") + shownTabId(); }

 private:
  struct PreviewRequest {
    QString tabId;
    bool recordRun = false;
    bool showMessage = false;
  };
  void startPreview(PreviewRequest request);
  void clearRegexToolCard();
  void cancelRunningPreview();
  void stopPreviewOfClosedTab();
  void updateStopButton();

  RegexToolEditors* regexEditors_;
  QPushButton* stop_ = nullptr;
  QTimer* slowNotice_ = nullptr;
  int slowNoticeAfterMs_ = 5000;
  quint64 generation_ = 0;
  std::shared_ptr<std::atomic<bool>> cancelRunning_;
  QString runningTabId_;
  std::optional<PreviewRequest> pending_;
};
