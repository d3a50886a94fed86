#pragma once

#include <QString>
#include <QStringList>

#include "base/shared_list.h"
#include "model/resources/resources_records.h"

// The eight collections of the register, as the workspace state holds them.
struct ResourceRegister {
  SharedList<ResourceNamespace> namespaces;
  SharedList<ResourceHost> hosts;
  SharedList<ResourceEntry> resources;
  SharedRecordList<ResourcePort> ports;
  SharedList<ResourcePortPlan> portPlans;
  SharedList<ResourceRedisDatabasePlan> redisDatabasePlans;
  SharedList<ResourceRedisDatabaseUsage> redisDatabaseUsages;
  SharedList<ResourceTopologyPositionEntry> topologyPositions;
};

// The register file "resources/resources.json" under a data root. Synchronous: it runs on
// the root I/O worker and the controller awaits it.
class ResourcesModuleStorage {
 public:
  struct ReadResult {
    ResourceRegister value;
    // Copies of a file that could not be taken in full; the file itself is then held unwritten
    // (ModuleFileGuard::holdUnwritten) until a load reads it cleanly or the user starts it anew.
    QStringList keptAsidePaths;
    // "<path>: <reason>" when the file could not be opened: it stays, and no write replaces it.
    QStringList leftUnread;
  };

  // A missing file, or one that holds none of the namespace, host, resource and port lists,
  // gives the fallback collections (the same list objects). Never throws for file contents;
  // throws FileSystemError when the folder cannot be made or a copy cannot be kept aside.
  static ReadResult read(const QString& dataRoot, const ResourceRegister& fallback);
  // Writes the file only when its text changes; returns whether it wrote. Members the register
  // does not know (at the top, or in a record of the same id) stay as the file had them.
  static bool write(const QString& dataRoot, const ResourceRegister& value);
  // Lays the members of stored that json lacks over json (see write).
  static void keepUnknownKeys(const Json& stored, Json& json);

  static QString stateFile(const QString& dataRoot);
  static QString resourcesDirectory(const QString& dataRoot);
  static Json toFileJson(const ResourceRegister& value);

 private:
  static SharedList<ResourceNamespace> deriveNamespacesFromHosts(
      const std::vector<ResourceHost>& hosts, const SharedList<ResourceNamespace>& fallback);
};
