#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "bench_data_root.h"
#include "features/resources/presentation/resource_table_model.h"
#include "features/resources/presentation/resources_page.h"
#include "features/resources/resources_actions.h"

// A register of 600 ports over 80 hosts and 20 port plans: a sequential and a random allocation
// (the operation and the state change it makes), beside the floor of collecting the same
// ports' numbers into a sorted vector; and the "端口使用" table's sync after one allocation,
// beside resetting a plain table model with the same 600 rows.
namespace {

constexpr int kPorts = 600;

struct RegisterFixture {
  WorkspaceController controller;
  WorkspaceState base;
  // The same ports as a plain vector: the floors read this, so they stay plain loops.
  std::vector<ResourcePort> plainPorts;

  RegisterFixture() {
    BenchRoot::instance();
    waitForTask(controller.load());
    DataRootSize size;
    size.hosts = 80;
    size.portsPerHost = 8;
    size.portPlans = 20;
    ResourceRegister value = bench_detail::resourceRegister(size);
    std::vector<ResourcePort> ports = listItems(value.ports).toVector();
    ports.resize(kPorts);
    plainPorts = ports;
    WorkspaceState next = controller.state();
    next.resourceNamespaces = value.namespaces;
    next.resourceHosts = value.hosts;
    next.resourcePorts = makeSharedRecordList(std::move(ports));
    next.resourcePortPlans = value.portPlans;
    next.resourceNamespace = allResourceNamespaces();
    next.resourceManagementSection = QStringLiteral("ports");
    controller.replaceState(next);
    base = controller.state();
  }
  const ResourcePortPlan& plan() const { return base.resourcePortPlans->at(3); }
  const ResourceHost& hostOfPlan() const {
    for (const ResourceHost& host : *base.resourceHosts) {
      if (host.namespaceName == plan().namespaceName) return host;
    }
    return base.resourceHosts->front();
  }
};

RegisterFixture& fixture() {
  static RegisterFixture instance;
  return instance;
}

void BM_ResourcesAllocation_Floor_SortedTakenNumbers(benchmark::State& state) {
  const std::vector<ResourcePort>& ports = fixture().plainPorts;
  for (auto _ : state) {
    std::vector<qint64> taken;
    taken.reserve(ports.size());
    for (const ResourcePort& port : ports) taken.push_back(port.port);
    std::sort(taken.begin(), taken.end());
    benchmark::DoNotOptimize(taken.data());
  }
}
BENCHMARK(BM_ResourcesAllocation_Floor_SortedTakenNumbers)->Unit(benchmark::kMicrosecond);

// What the state change cost while the state held a plain list: a new list with one more
// record (the 600 records copied), then the old one let go.
void BM_ResourcesAllocation_PortListCopyOnly(benchmark::State& state) {
  const SharedList<ResourcePort> ports = makeSharedList(fixture().plainPorts);
  for (auto _ : state) {
    std::vector<ResourcePort> copy;
    copy.reserve(ports->size() + 1);
    copy.insert(copy.end(), ports->begin(), ports->end());
    copy.push_back(ports->front());
    SharedList<ResourcePort> next = makeSharedList(std::move(copy));
    benchmark::DoNotOptimize(next.get());
  }
}
BENCHMARK(BM_ResourcesAllocation_PortListCopyOnly)->Unit(benchmark::kMicrosecond);

// The same change on the list that shares its records: one pointer copied per record.
void BM_ResourcesAllocation_SharedPortListAppendOnly(benchmark::State& state) {
  const SharedRecordList<ResourcePort>& ports = fixture().base.resourcePorts;
  for (auto _ : state) {
    SharedRecordList<ResourcePort> next = makeSharedRecordList(ports->appended(ports->front()));
    benchmark::DoNotOptimize(next.get());
  }
}
BENCHMARK(BM_ResourcesAllocation_SharedPortListAppendOnly)->Unit(benchmark::kMicrosecond);

void allocate(benchmark::State& state, ResourcePortAllocationStrategy strategy) {
  RegisterFixture& f = fixture();
  const QString hostId = f.hostOfPlan().id;
  const QString planId = f.plan().id;
  for (auto _ : state) {
    const ResourcePortAllocationResult result =
        ResourcesActions(f.controller).allocatePort(hostId, QString(), planId, std::nullopt, strategy);
    benchmark::DoNotOptimize(result.port);
    f.controller.replaceState(f.base);
  }
}

void BM_ResourcesAllocation_Sequential(benchmark::State& state) { allocate(state, ResourcePortAllocationStrategy::Sequential); }
BENCHMARK(BM_ResourcesAllocation_Sequential)->Unit(benchmark::kMicrosecond);

void BM_ResourcesAllocation_Random(benchmark::State& state) { allocate(state, ResourcePortAllocationStrategy::Random); }
BENCHMARK(BM_ResourcesAllocation_Random)->Unit(benchmark::kMicrosecond);

// What a click waits for in the program, where the event loop has ended the last persist before
// the next allocation: the allocation and the start of its own write (the write itself is waited
// for untimed). The two above start a write in their first round only: every later request joins
// the one pending persist, which never runs there.
void BM_ResourcesAllocation_SequentialStartingItsWrite(benchmark::State& state) {
  RegisterFixture& f = fixture();
  const QString hostId = f.hostOfPlan().id;
  const QString planId = f.plan().id;
  waitForTask(f.controller.waitForPersistIdle());
  for (auto _ : state) {
    const ResourcePortAllocationResult result =
        ResourcesActions(f.controller)
            .allocatePort(hostId, QString(), planId, std::nullopt, ResourcePortAllocationStrategy::Sequential);
    benchmark::DoNotOptimize(result.port);
    state.PauseTiming();
    waitForTask(f.controller.waitForPersistIdle());
    f.controller.replaceState(f.base);
    state.ResumeTiming();
  }
}
// Each round waits for its write untimed, so a fixed count keeps the run short.
BENCHMARK(BM_ResourcesAllocation_SequentialStartingItsWrite)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The floor of the table: a plain model handed the same 600 rows, shown in a plain view.
class PlainRowsModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& = {}) const override { return int(rows_.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 5; }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::DisplayRole ? QVariant(rows_[std::size_t(index.row())][index.column()]) : QVariant();
  }
  void reset(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }

 private:
  std::vector<QStringList> rows_;
};

void BM_ResourcesPortsTable_Floor_ResetPlainModel(benchmark::State& state) {
  RegisterFixture& f = fixture();
  PlainRowsModel model;
  QTableView view;
  view.setModel(&model);
  view.resize(1000, 700);
  view.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  QHash<QString, QString> hostNames;
  for (const ResourceHost& host : *f.base.resourceHosts) hostNames.insert(host.id, host.name);
  for (auto _ : state) {
    std::vector<QStringList> rows;
    rows.reserve(kPorts);
    for (const ResourcePort& port : f.plainPorts) {
      rows.push_back({hostNames.value(port.hostId), QString::number(port.port), QStringLiteral("手工登记"),
                      port.note.isEmpty() ? QStringLiteral("—") : port.note, QStringLiteral("⋯")});
    }
    model.reset(std::move(rows));
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_ResourcesPortsTable_Floor_ResetPlainModel)->Unit(benchmark::kMicrosecond);

void BM_ResourcesPortsTable_SyncAfterAllocation(benchmark::State& state) {
  RegisterFixture& f = fixture();
  QWidget window;
  ShellServices services(f.controller, &window, DesktopShellConfig{});
  ResourcePageContent page(services);
  page.resize(1000, 760);
  page.sync(f.base);
  const auto result = ResourcesActions(f.controller)
                          .allocatePort(f.hostOfPlan().id, QString(), f.plan().id, std::nullopt,
                                        ResourcePortAllocationStrategy::Sequential);
  const WorkspaceState allocated = f.controller.state();
  f.controller.replaceState(f.base);
  bool withNewPort = false;
  for (auto _ : state) {
    withNewPort = !withNewPort;
    page.sync(withNewPort ? allocated : f.base);
    benchmark::DoNotOptimize(page.model(ResourceManagementSection::ports)->rowCount());
  }
  benchmark::DoNotOptimize(result.port);
}
BENCHMARK(BM_ResourcesPortsTable_SyncAfterAllocation)->Unit(benchmark::kMicrosecond);

}  // namespace
