#pragma once

#include <array>

#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/tools/time/time_tool_tab_state.h"

class QLineEdit;
class QPlainTextEdit;

// The "tool-time" editors shared by its tabs; its card places them.
class TimeToolEditors : public ItToolEditors {
  Q_OBJECT
 public:
  explicit TimeToolEditors(ItToolsUiState& tools);

  QPlainTextEdit* const input;
  QPlainTextEdit* const output;
  QLineEdit* const year;
  QLineEdit* const month;
  QLineEdit* const day;
  QLineEdit* const hour;
  QLineEdit* const minute;
  QLineEdit* const second;

  // What caused a preview refresh of the time tool.
  enum class RefreshSource { input, editor };
  // Raised while the time tool writes its own editors.
  bool timeLoading = false;
  // Copies the six date and time editors, trimmed, into the record.
  void syncSessionEditorFields(TimeToolTabState& record) const;
  // Writes the record's six fields into the editors with timeLoading raised.
  void writeFields(const TimeToolTabState& record);
  std::array<QString, 6> fieldTexts() const;

 Q_SIGNALS:
  void previewWanted(RefreshSource source);

 protected:
  void edited(QWidget* editor) override;
  void loadShownOptions(ItToolTabState& record) override;

 private:
  void onFieldEdited();
};
