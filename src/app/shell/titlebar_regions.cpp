#include "app/shell/titlebar_regions.h"

#include <QVBoxLayout>

namespace {
void wrap(QWidget* region, const QString& regionId, QWidget* child) {
  region->setObjectName(regionId);
  region->setProperty("titlebarRegionId", regionId);
  auto* layout = new QVBoxLayout(region);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child) {
    layout->addWidget(child);
  }
}
}  // namespace

MacOSTitlebarDoubleClickRegion::MacOSTitlebarDoubleClickRegion(const QString& regionId, QWidget* child,
                                                               QWidget* parent)
    : QWidget(parent), regionId_(regionId), child_(child) {
  wrap(this, regionId, child);
}

MacOSTitlebarExclusionRegion::MacOSTitlebarExclusionRegion(const QString& regionId, QWidget* child,
                                                           QWidget* parent)
    : QWidget(parent), regionId_(regionId), child_(child) {
  wrap(this, regionId, child);
}
