#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <array>
#include <tuple>

#include "app/shell/shell_page.h"
#include "features/resources/presentation/resource_table_rows.h"

class QMenu;
class QToolButton;
class ShellServices;

// One section entry of the pane: icon and label, highlighted (accent border, fill, icon and a
// bold label) while its section is active; the highlight fades in 120 ms.
class ResourceSectionEntry : public QAbstractButton {
  Q_OBJECT
 public:
  ResourceSectionEntry(ResourceManagementSection section, const QString& label, const QString& icon,
                       QWidget* parent = nullptr);
  ResourceManagementSection section() const { return section_; }
  void setHighlighted(bool highlighted);
  bool highlighted() const { return highlighted_; }
  QSize sizeHint() const override { return {200, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ResourceManagementSection section_;
  QString icon_;
  bool highlighted_ = false;
  QVariantAnimation look_;
};

// The register's middle pane: the title, the namespace scope button with its menu, and the
// five section entries.
class ResourceManagementPane : public ShellPage {
  Q_OBJECT
 public:
  explicit ResourceManagementPane(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  QToolButton* namespaceButton() const { return namespaceButton_; }
  ResourceSectionEntry* entry(ResourceManagementSection section) const;
  // The namespace menu as it stands for the current state (built afresh on each opening).
  QMenu* buildNamespaceMenu();
  // Runs a menu value: "namespace:<name>" or "manage".
  void chooseMenuValue(const QString& value);

 private:
  void openNamespaceMenu();

  ShellServices& services_;
  QToolButton* namespaceButton_ = nullptr;
  std::array<ResourceSectionEntry*, 5> entries_{};
};
