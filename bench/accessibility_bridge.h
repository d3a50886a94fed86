#pragma once

#include <QAccessible>
#include <QApplication>
#include <QRect>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <benchmark/benchmark.h>

#include "../tests/support/screen_reader_on.h"

// The accessibility bridge switched on as a screen reader switches it on: Qt is told that
// assistive technology is active (its activation observers hear of it, and where the platform
// has a bridge, widgets report their changes to it), and the reader reads the window. Off again
// when it goes. On the offscreen platform Qt has no bridge, so the reading stands in for it.
class ScreenReaderBridge : public ScreenReaderOn {
 public:
  // Objects read since the count was last reset.
  static qint64& reports() {
    static qint64 count = 0;
    return count;
  }

  // One object as the bridge describes it to a reader.
  static void describe(QAccessibleInterface* iface) {
    benchmark::DoNotOptimize(iface->role());
    benchmark::DoNotOptimize(iface->text(QAccessible::Name));
    benchmark::DoNotOptimize(iface->state());
    if (QAccessibleInterface* parent = iface->parent()) benchmark::DoNotOptimize(parent->indexOfChild(iface));
  }

  // What a screen reader asks of a window it arrives in: every object's role, name, state and
  // place; of a list, its count, the focused item and the items on screen (found by position),
  // each with its parts.
  static void readWindow(QAccessibleInterface* iface, const QRect& screen) {
    if (!iface || !iface->isValid()) return;
    ++reports();
    describe(iface);
    const int count = iface->childCount();
    if (iface->role() != QAccessible::List) {
      for (int i = 0; i < count; ++i) readWindow(iface->child(i), screen);
      return;
    }
    if (QAccessibleInterface* focused = iface->focusChild()) readWindow(focused, screen);
    const QRect shown = iface->rect().intersected(screen);
    for (int y = shown.top() + 4; y < shown.bottom(); y += 24) {
      if (QAccessibleInterface* item = iface->childAt(shown.center().x(), y)) readWindow(item, screen);
    }
  }
};

// Puts the content in the window as a page shows it: scrolled, the window's size visible.
inline void placeScrolledIn(QWidget& window, QWidget* content, const QSize& size) {
  window.resize(size);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(&window);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  layout->addWidget(scroll);
}

// Opens a window, as open() builds and shows it, until its first frame is painted and the
// keyboard is on the list open() returns; with the bridge on, a screen reader then reads it.
// Reports whether the activation was heard and the objects read per opening.
inline void openWithOrWithoutBridge(benchmark::State& state, bool bridge, const std::function<QWidget*(QWidget&)>& open) {
  std::optional<ScreenReaderBridge> reader;
  if (bridge) reader.emplace();
  ScreenReaderBridge::reports() = 0;
  for (auto _ : state) {
    QWidget window;
    QWidget* list = open(window);
    window.show();
    QApplication::processEvents();
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (bridge) {
      ScreenReaderBridge::readWindow(QAccessible::queryAccessibleInterface(&window),
                                     QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    }
  }
  state.counters["observerHeard"] = reader && reader->heard() ? 1 : 0;
  state.counters["objectsReadPerOpen"] =
      state.iterations() > 0 ? double(std::exchange(ScreenReaderBridge::reports(), 0)) / double(state.iterations()) : 0;
}
