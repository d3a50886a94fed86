/*
 * Declares the card that lets a user set bounds, count and options and draw random numbers. Its
 * public methods act on the shown tab and do nothing when that tab has no record.
 */
#pragma once

#include "features/it_tools/presentation/generator_tool_card.h"

class RandomToolEditors;

// The "tool-random" card: integers from a closed interval or decimals from a half-open one.
class RandomToolCard : public GeneratorToolCard {
  Q_OBJECT
 public:
  RandomToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void setIntegerMode(bool integer);
  void setUnique(bool unique);
  void setSort(bool sort);
  void setRange(int min, int max);
  void reset();
  void run();
  GeneratorEntryList* entryList() const { return entries_; }

 protected:
  void refresh() override;
  void fillShownDefaults() override;

 private:
  // Pass a flag of editors_ itself, not a copy.
  void setOption(bool& shown, bool value);

  // A reference, so the editors must outlive the card.
  RandomToolEditors& editors_;
  QPushButton* integerChip_ = nullptr;
  QPushButton* decimalChip_ = nullptr;
  QPushButton* uniqueChip_ = nullptr;
  QPushButton* sortChip_ = nullptr;
  QWidget* decimalsField_ = nullptr;
  QLabel* note_ = nullptr;
  GeneratorEntryList* entries_ = nullptr;
};
