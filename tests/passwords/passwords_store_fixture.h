#pragma once

#include <QDirIterator>
#include <QProcess>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"
#include "support/data_root_fixture.h"

// A data root with the launcher pointing at it, cheap key derivation for every vault file and
// the password session closed before and after each test.
class PasswordsStoreTest : public DataRootTest {
 protected:
  static constexpr const char* kMaster = "Verdalis#2024";
  static constexpr const char* kSecret = "S3cure!pass#2024";

  PasswordsStoreTest() {
    KdbxSettings::setDefaultKdfForTesting(KdbxKdfParameters::argon2d(64 * 1024, 1, 1));
    PasswordsModuleSession::close();
  }
  ~PasswordsStoreTest() override {
    PasswordsModuleSession::close();
    KdbxSettings::setDefaultKdfForTesting(std::nullopt);
  }

  QString secure(const QString& name = QString()) const {
    return name.isEmpty() ? file(QStringLiteral("passwords/secure")) : file(QStringLiteral("passwords/secure/") + name);
  }
  Json index() const { return parseJson(readFileBytes(secure(QStringLiteral("meta.json")))).value_or(Json()); }
  // The ".kdbx" files in passwords/secure, sorted.
  QStringList vaultFiles() const {
    QStringList names = QDir(secure()).entryList({QStringLiteral("*.kdbx")}, QDir::Files, QDir::Name);
    return names;
  }

  static PasswordEntry entry(const QString& vaultId, const QString& title, const QString& password = QString()) {
    PasswordEntry value;
    value.id = QStringLiteral("password-entry-") + title;
    value.vaultId = vaultId;
    value.title = title;
    value.password = password;
    value.updatedAt = QStringLiteral("2024-05-01 10:20");
    return value;
  }
  static PasswordVault vault(const QString& id, const QString& name) {
    PasswordVault value;
    value.id = id;
    value.name = name;
    return value;
  }

  // Writes an entry file of the older layout.
  void writeLegacyFile(const QString& relative, const QByteArray& bytes) const {
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  }

  // Every file under the folder whose bytes hold the text (as UTF-8).
  static QStringList filesContaining(const QString& folder, const QString& text) {
    QStringList hits;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (readFileBytes(path).contains(text.toUtf8())) {
        hits.append(path);
      }
    }
    return hits;
  }

  // python3 with pykeepass running the script.
  static ToolRun python(const char* script, const QStringList& arguments) {
    return runTool(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
  }

  // keepassxc-cli's "show -s" of one entry: its fields as "Name: value" lines.
  static QString keepassxcShow(const QString& vaultFile, const QString& password, const QString& title) {
    QProcess process;
    process.start(QStringLiteral("keepassxc-cli"), {QStringLiteral("show"), QStringLiteral("-q"), QStringLiteral("-s"),
                                                    vaultFile, title});
    process.write((password + u'\n').toUtf8());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }
};
