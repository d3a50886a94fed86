#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <optional>
#include <benchmark/benchmark.h>

#include "accessibility_bridge.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "data_root_generator.h"
#include "features/navigation/infrastructure/nav_site_icons.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "features/navigation/presentation/navigation_page.h"
#include "features/navigation/presentation/navigation_tiles_view.h"

// The navigator page for 1,000 links with cached icons in 50 categories: building it (sync,
// layout and a paint of its first screen) and the update after one favourite toggle on that
// screen (sync, layout and the repaint Qt makes of what changed), beside the floor of painting
// the same 1,000 icons and titles with QPainter. Each without a screen reader (/reader:0) and
// with one on (/reader:1), when the page builds every section rather than those near the view.
namespace {

// Counts the paints a widget gets, so the toggle's figure is known to include its repaint.
class NavBenchPaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

constexpr int kWidth = 1200;

struct Fixture {
  QTemporaryDir dir;
  WorkspaceState state;
  WorkspaceState toggled;
  QWidget window;
  WorkspaceController controller;
  Fixture() {
    generateNavigation(dir.path(), DataRootSize{});
    NavigationSnapshot snapshot = NavigationModuleStorage::read(dir.path());
    state = WorkspaceState::initial();
    state.storage.path = dir.path();
    state.activeNavSpaceId = snapshot.spaces.front().id;
    // All fifty categories in the space shown.
    std::vector<NavSpace> spaces = snapshot.spaces;
    QStringList all;
    for (const NavCategory& category : snapshot.categories) all.append(category.id);
    spaces.front().categoryIds = all;
    state.navSpaces = makeSharedList(std::move(spaces));
    state.navCategories = makeSharedList(snapshot.categories);
    std::vector<NavCategory> changed = snapshot.categories;
    // A star the user sees: on the first screen.
    changed[0].items[3].favorite = !changed[0].items[3].favorite;
    toggled = state.copyWith({.navCategories = makeSharedList(std::move(changed))});
    controller.replaceState(state);
  }
  int links() const {
    int count = 0;
    for (const NavCategory& category : listItems(state.navCategories)) count += int(category.items.size());
    return count;
  }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

void BM_NavigatorPage_Floor_PaintIconsAndTitles(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<QImage> icons;
  QStringList titles;
  for (const NavCategory& category : listItems(f.state.navCategories)) {
    for (const NavItem& item : category.items) {
      icons.push_back(QImageReader(*item.iconPath).read());
      titles.append(item.title);
    }
  }
  QImage image(kWidth, 900, QImage::Format_ARGB32_Premultiplied);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    for (int i = 0; i < titles.size(); ++i) {
      const QPoint at((i % 8) * 144, (i / 8) * 7 % 880);
      painter.drawImage(QRect(at, QSize(36, 36)), icons[i]);
      painter.drawText(QRect(at + QPoint(0, 42), QSize(132, 34)), Qt::AlignHCenter | Qt::TextWrapAnywhere, titles[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * titles.size());
}

int builtSections(const NavigationPage& page) {
  int built = 0;
  for (const NavCategorySection* section : page.visibleSections()) built += section->isBuilt() ? 1 : 0;
  return built;
}

// With a reader every section is built, without one only those near the first screen.
bool builtAsExpected(const NavigationPage& page, bool reader) {
  const int built = builtSections(page);
  const int all = int(page.visibleSections().size());
  return reader ? built == all : built > 0 && built < all;
}

void BM_NavigatorPage_Build(benchmark::State& state) {
  const bool reader = state.range(0) != 0;
  Fixture& f = fixture();
  ShellServices services(f.controller, &f.window, DesktopShellConfig{});
  const QString firstCategory = listItems(f.state.navCategories)[0].id;
  int unpainted = 0;
  int unexpected = 0;
  // The page goes into a window already on screen, as into the shell's.
  QWidget frame;
  frame.resize(kWidth, 900);
  frame.show();
  QApplication::processEvents();
  for (auto _ : state) {
    NavigationPage page(services, &frame);
    // The reader comes once the page exists, so the page hears of it (offscreen, Qt has no
    // bridge to ask instead); it goes before the page does.
    std::optional<ScreenReaderBridge> bridge;
    if (reader) bridge.emplace();
    page.setGeometry(0, 0, kWidth, 900);
    page.show();
    page.sync(f.state);
    // The window's first paint happens in these events: the first screen as a user sees it.
    NavBenchPaintCounter counter;
    page.section(firstCategory)->tiles()->installEventFilter(&counter);
    QApplication::processEvents();
    if (counter.paints == 0) ++unpainted;
    if (!builtAsExpected(page, reader)) ++unexpected;
    benchmark::DoNotOptimize(page.visibleSections().size());
  }
  if (unpainted > 0) state.SkipWithError("the first screen was not painted in every build");
  if (unexpected > 0) state.SkipWithError("the sections built were not those the reader setting asks for");
  state.SetItemsProcessed(state.iterations() * f.links());
}

// After the sync, the events processed lay out and repaint what the toggle changed into the
// window's backing store, as on a screen.
void BM_NavigatorPage_FavouriteToggle(benchmark::State& state) {
  const bool reader = state.range(0) != 0;
  Fixture& f = fixture();
  ShellServices services(f.controller, &f.window, DesktopShellConfig{});
  QWidget frame;
  frame.resize(kWidth, 900);
  NavigationPage page(services, &frame);
  std::optional<ScreenReaderBridge> bridge;
  if (reader) bridge.emplace();
  page.setGeometry(0, 0, kWidth, 900);
  frame.show();
  page.sync(f.state);
  QApplication::processEvents();
  if (!builtAsExpected(page, reader)) {
    state.SkipWithError("the sections built were not those the reader setting asks for");
  }
  const QString toggledCategory = listItems(f.state.navCategories)[0].id;
  NavBenchPaintCounter counter;
  page.section(toggledCategory)->tiles()->installEventFilter(&counter);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    page.sync(flip ? f.toggled : f.state);
    QApplication::processEvents();
  }
  if (counter.paints < state.iterations()) state.SkipWithError("the toggled tiles were not repainted each time");
}

}  // namespace

BENCHMARK(BM_NavigatorPage_Floor_PaintIconsAndTitles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NavigatorPage_Build)->ArgName("reader")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NavigatorPage_FavouriteToggle)
    ->ArgName("reader")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
