#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <memory>
#include <vector>

#include "app/shell/shell_page.h"
#include "model/navigation/navigation_records.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class FlowLayout;
class NavReaderWatch;
class NavTilesView;
class ShellServices;

// One category on the navigator page: its header (name, description, counts, collapse,
// "添加链接", the "分组操作" menu) over its tiles, or the collapsed or empty text.
// Its widgets are made when it first comes near the view (a page of fifty categories makes
// only the few on screen); until then it is an empty card of the exact height it will have,
// measured on a built twin (the probe) holding the same texts at the same width.
class NavCategorySection : public QFrame {
  Q_OBJECT
 public:
  // Without a probe the section is built at once (the probe itself is such a section).
  NavCategorySection(ShellServices& services, NavCategorySection* probe, QWidget* parent = nullptr);

  // The filtered category, its full stored links, its place among all categories, and
  // whether it is collapsed. Changes only what differs.
  void setData(const NavCategory& shown, const NavCategory* stored, int place, int total, bool collapsed,
               const QString& root);
  const QString& categoryId() const { return shown_.id; }
  bool isBuilt() const { return built_; }
  // Makes the widgets now (the accessors below do so too).
  void ensureBuilt();
  NavTilesView* tiles();
  QToolButton* menuButton();
  QToolButton* collapseButton();
  QLabel* bodyText();
  // Until built: takes the height it will have at this width.
  void sizePlaceholder(int width);
  // The height a built section holding other's data has at this width (called on the probe).
  int measureAs(const NavCategorySection& other, int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void apply();
  void showMenu();
  void layoutHeader();
  void copyDataFrom(const NavCategorySection& other);
  // Lays itself out at this width now (header direction included) rather than at the next event.
  void settleAt(int width);

  ShellServices& services_;
  NavCategorySection* probe_ = nullptr;
  int placeholderWidth_ = -1;  // the width the placeholder's height was measured at
  NavCategory shown_;
  QStringList storedOrder_;
  QString root_;
  int place_ = -1;
  int total_ = 0;
  bool collapsed_ = false;
  bool filled_ = false;
  bool built_ = false;
  QWidget* headerTexts_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* countBadge_ = nullptr;
  QLabel* favoriteBadge_ = nullptr;
  QToolButton* collapse_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* bodyText_ = nullptr;
  NavTilesView* tiles_ = nullptr;
};

// The navigator route's page: the shared search field, "仅看收藏", the tag chips, the import
// and create buttons, then one section per category of the current space. While a screen
// reader is on, every section is built, so each tile is an accessible item without scrolling.
class NavigationPage : public ShellPage {
  Q_OBJECT
 public:
  explicit NavigationPage(ShellServices& services, QWidget* parent = nullptr);
  ~NavigationPage() override;

  void sync(const WorkspaceState& state) override;

  NavCategorySection* section(const QString& categoryId) const { return sections_.value(categoryId); }
  std::vector<NavCategorySection*> visibleSections() const;
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* problemStartAnewButton() const { return problemStartAnew_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void takeSearchField();
  void syncTags(const WorkspaceState& state);
  void syncContent(const WorkspaceState& state);
  void showEmptyState(const QString& title, const QString& message, const QString& action);
  void scrollToSection(const QString& categoryId);
  void buildSectionsNearView();
  int sectionWidth() const;
  // visit(section, top, height) for each section in order until it answers false.
  template <typename Visit>
  void forEachSectionTop(Visit visit);
  void arrangeToolbar();
  void resync();

  ShellServices& services_;
  QGridLayout* toolbarGrid_ = nullptr;
  QWidget* searchRegion_ = nullptr;
  QWidget* searchHolder_ = nullptr;
  QWidget* actionsRegion_ = nullptr;
  QPushButton* favorites_ = nullptr;
  QWidget* tagRow_ = nullptr;
  FlowLayout* tagChips_ = nullptr;
  QFrame* tagDivider_ = nullptr;
  QStringList drawnTags_;
  std::optional<QString> drawnTag_;
  QLabel* problem_ = nullptr;
  QPushButton* problemStartAnew_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* content_ = nullptr;
  QFrame* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyMessage_ = nullptr;
  QPushButton* emptyAction_ = nullptr;
  NavCategorySection* probe_ = nullptr;
  QHash<QString, NavCategorySection*> sections_;
  QStringList order_;
  std::unique_ptr<NavReaderWatch> readerWatch_;
};
