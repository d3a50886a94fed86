#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

// A card of a text tool (Base64, JSON, URL, regex, cron, time): the frame, its editors, and
// its actions run through the job runner, so a huge input never freezes the window. A finished
// job writes its tab's record (open or not) and, when that tab is still shown, the editors.
class ItToolTextCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  ItToolTextCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId, ItToolEditors* editors,
                 QWidget* parent = nullptr);

  void sync(const ItToolCardContext& context) override;

  // Tests hold the next job of this card at its start until the flag is set.
  void holdNextJobForTests(std::shared_ptr<std::atomic<bool>> released) { jobGate_ = std::move(released); }

 protected:
  // The record of the shown tab, a fresh one put in first.
  template <typename State>
  std::shared_ptr<State> shownRecord() {
    const ItToolTabEntry* tab = tools().tabs().tab(shownTabId());
    if (!tab) return nullptr;
    return std::dynamic_pointer_cast<State>(tools().tabs().ensureRecord(*tab, services().controller().state()));
  }

  // Runs work off the UI thread for the shown tab; apply writes the outcome into the record
  // and returns a success's toast; show then puts the record on the card when its tab is
  // still shown. False while a job of the tab runs.
  template <typename R, typename State>
  bool runJob(std::shared_ptr<State> record, std::function<R(const std::atomic<bool>&)> work,
              std::function<std::optional<QString>(State&, const ItToolJobOutcome<R>&)> apply,
              std::function<void(State&)> show, const QString& key = QString()) {
    const QString tabId = shownTabId();
    if (!record || tabId.isEmpty()) return false;
    QPointer<ItToolTextCard> self(this);
    std::shared_ptr<std::atomic<bool>> gate = std::exchange(jobGate_, nullptr);
    auto held = [gate, work = std::move(work)](const std::atomic<bool>& stop) {
      while (gate && !gate->load() && !stop.load()) std::this_thread::yield();
      if (gate && stop.load()) throw std::runtime_error("stopped");
      return work(stop);
    };
    return tools().jobs().start<R>(
        key.isEmpty() ? jobKey() : key, tabId, std::move(held),
        [self, record, tabId, apply = std::move(apply), show = std::move(show)](ItToolJobOutcome<R> outcome) {
          const std::optional<QString> toast = apply(*record, outcome);
          if (!self) return;
          if (self->editors_->loadedTabId() == tabId) {
            show(*record);
            self->editors_->setShownError(record->error);
            if (toast) self->services().showPlanMessage(*toast);
          }
          self->tools().scheduleSave();
        });
  }

  // A refusal or a local change written into the record: shows its error and label, saves.
  void showRecordOutcome(const ItToolTabState& record, bool showLabel = true);
  // Copies the editor's trimmed text, or says there is none.
  void copyOutput(const QString& text);
  // Sets an editor's text as the program does (caret at the end).
  static void setEditorTextAtEnd(QWidget* editor, const QString& text);
  // Redraws what the editors' shown values show (the error box, hints).
  virtual void showShownValues();
  // Buttons disabled while the shown tab's job runs.
  void addJobButton(QPushButton* button);

  ItToolEditors* const editors_;

 private:
  void updateJobButtons();
  std::vector<QPointer<QPushButton>> jobButtons_;
  std::shared_ptr<std::atomic<bool>> jobGate_;
};

// Pieces of the text tools' cards.
QPushButton* makeItToolTextButton(const QString& text, ItToolButtonStyle style, const QString& icon);
// Multi-line editors in the monospaced face at 12.5 points (line height as given).
void styleItToolCodeEditor(QPlainTextEdit* editor, bool readOnly);
// A wrapping row of chips; each calls pick with its index.
QWidget* makeItToolChipRow(const QStringList& labels, const std::function<void(int)>& pick);
// A small grey note that wraps.
QWidget* makeItToolGreyNote(const QString& text);
