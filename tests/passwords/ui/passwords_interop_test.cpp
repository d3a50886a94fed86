// One vault kept in this program and in other password tools (keepassxc-cli, pykeepass): what
// the tools put in the file survives the program's use, ids stay, and a merge with an older
// copy adds nothing twice. The tools run during the test; a missing tool fails it.
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "passwords/ui/passwords_shell_fixture.h"

namespace {

// The master password in both tests: the first sets up the store with it, the second gives it to
// the imported vault, so every check on the program's own file opens it with this text.
const QString kMasterText = QStringLiteral("Verdalis#2024");
// Opens only the imported source file. It differs from the master password, so the import test
// also shows that the copy in the store opens with the new one.
const QString kSourcePassword = QStringLiteral("Source#Vault-7");

// Everything a tool reads of a vault: per entry its UUID, group path, every string field with its
// protection, attachments as SHA-256, history versions and auto-type sequence; every group's UUID.
const char* kDumpScript = R"PY(
import sys, json, hashlib
from pykeepass import PyKeePass
kp = PyKeePass(sys.argv[1], password=sys.argv[2])
def fields(e):
    out = {}
    for s in e._element.findall('String'):
        v = s.find('Value')
        out[s.findtext('Key')] = {'value': (v.text or '') if v is not None else '',
                                  'protected': v is not None and v.get('Protected') == 'True'}
    return out
entries = [{'uuid': str(e.uuid), 'title': e.title or '', 'group': '/'.join(e.group.path or []),
            'fields': fields(e), 'autotype': e.autotype_sequence or '',
            'attachments': {a.filename: hashlib.sha256(a.data).hexdigest() for a in e.attachments},
            'history': [(h.title or '') + '|' + (h.username or '') + '|' + (h.notes or '') for h in e.history]}
           for e in kp.entries]
groups = [{'uuid': str(g.uuid), 'path': '/'.join(g.path or [])} for g in kp.groups]
print(json.dumps({'entries': entries, 'groups': groups}, ensure_ascii=False))
)PY";

// What pykeepass adds to a vault: a plain and a protected custom field on "Mail", two history
// versions of "Bank", an auto-type sequence on "GitHub".
const char* kForeignScript = R"PY(
import sys
from pykeepass import PyKeePass
kp = PyKeePass(sys.argv[1], password=sys.argv[2])
mail = kp.find_entries(title='Mail', first=True)
mail.set_custom_property('恢复提示', '第一只宠物的名字')
mail.set_custom_property('PIN', '8642-密')
mail._element.find("String[Key='PIN']/Value").set('Protected', 'True')
bank = kp.find_entries(title='Bank', first=True)
for n in (1, 2):
    bank.save_history()
    bank.username = 'bank-user-%d' % n
    bank.notes = '第 %d 版备注' % n
kp.find_entries(title='GitHub', first=True).autotype_sequence = '{USERNAME}{TAB}{PASSWORD}{ENTER}'
kp.save()
)PY";

// A source vault made by pykeepass alone, with the three entries the program will use.
const char* kCreateScript = R"PY(
import sys
from pykeepass import create_database
kp = create_database(sys.argv[1], password=sys.argv[2])
for title, user, password in (('GitHub', 'octo', 'Git#Hub2024'), ('Mail', 'me@mail', 'Mail#Old2024'),
                              ('Bank', 'bank-user', 'Bank#Vault2024')):
    kp.add_entry(kp.root_group, title, user, password, url='https://%s.example' % title.lower())
kp.save()
)PY";

// The counts stand beside the maps because a JSON object holds one value per key. If two entries
// had the same UUID, five entries would leave four keys in the map while entryCount still says 5.
struct Dumped {
  QJsonObject entries;  // by UUID
  QJsonObject groups;   // UUID -> path
  int entryCount = 0;
  int groupCount = 0;
};

// Both tests take the same path: the tools fill a vault, dump() records it, useTheVaultAndQuit()
// changes it in the program, expectKeptAndChanged() compares a new dump with the record, and
// expectMergeAddsNothing() comes last because the merge writes to the vault.
class PasswordsInteropTest : public PasswordsShellTest {
 protected:
  FakeSecretStore secrets;

  // A failed script is recorded without ending the test, since a function that returns a value
  // cannot use ASSERT. Output that is not JSON gives an empty result with both counts 0, which the
  // tests catch by asserting four entries on the first dump.
  Dumped dump(const QString& path, const QString& password) {
    const ToolRun run = python(kDumpScript, {path, password});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject all = QJsonDocument::fromJson(run.out).object();
    Dumped out;
    for (const QJsonValue& entry : all[QStringLiteral("entries")].toArray()) {
      out.entries[entry[QStringLiteral("uuid")].toString()] = entry;
      ++out.entryCount;
    }
    for (const QJsonValue& group : all[QStringLiteral("groups")].toArray()) {
      out.groups[group[QStringLiteral("uuid")].toString()] = group[QStringLiteral("path")];
      ++out.groupCount;
    }
    return out;
  }
  // Goes through the entries in UUID order and returns the first match, or an empty object if the
  // title is missing, so callers can test isEmpty().
  static QJsonObject byTitle(const Dumped& dumped, const QString& title) {
    for (const QJsonValue& entry : dumped.entries) {
      if (entry[QStringLiteral("title")].toString() == title) return entry.toObject();
    }
    return {};
  }
  // Standard input for the command line tools, one answer per prompt. The last answer ends with a
  // newline too: two items "a" and "b" become "a\nb\n".
  static QByteArray lines(const QStringList& items) { return (items.join(u'\n') + u'\n').toUtf8(); }

  // keepassxc-cli gives GitHub an attachment and adds the group 工具/子组 with an entry.
  void keepassxcAdds(const QString& vault, const QString& password) {
    // ASSERT inside a lambda leaves only the lambda, so after a failed command the next ones still
    // run. Each failure is reported with its own arguments.
    const auto run = [&](const QStringList& arguments, const QStringList& input) {
      const ToolRun done = runTool(QStringLiteral("keepassxc-cli"), arguments, lines(input));
      ASSERT_EQ(done.exitCode, 0) << arguments.join(u' ').toStdString() << ": " << done.err.toStdString();
    };
    run({QStringLiteral("attachment-import"), QStringLiteral("-q"), vault, QStringLiteral("GitHub"),
         QStringLiteral("恢复码.bin"), blobPath()},
        {password});
    // Outer group, inner group, entry: each path needs its parent to be in the vault already, so
    // these three commands must keep their order.
    run({QStringLiteral("mkdir"), QStringLiteral("-q"), vault, QStringLiteral("工具")}, {password});
    run({QStringLiteral("mkdir"), QStringLiteral("-q"), vault, QStringLiteral("工具/子组")}, {password});
    // The -p option makes the tool ask for the new entry's password, so two lines go in: first the
    // one that opens the vault, then the one to store. With Server the vault holds four entries.
    run({QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("root"),
         QStringLiteral("-p"), vault, QStringLiteral("工具/子组/Server")},
        {password, QStringLiteral("Server#Pass2024")});
  }
  // Writes the file on the first call and returns the same path afterwards, so the import of the
  // attachment and the later comparison read the same bytes. The QFile closes at the end of the
  // block, before a tool opens the path.
  QString blobPath() {
    const QString path = homeDir_.file(QStringLiteral("blob.bin"));
    if (!QFileInfo::exists(path)) {
      QByteArray blob;
      // 131 is odd, so each block of 256 bytes holds every byte value once, zero and newline
      // included, and i / 256 shifts each block by one. Offsets 0, 1 and 2 give 0, 131 and 6;
      // offset 256 gives 1.
      for (int i = 0; i < 70000; ++i) blob.append(static_cast<char>((i * 131 + i / 256) & 0xff));
      QFile out(path);
      EXPECT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(blob);
    }
    return path;
  }

  // Searches the state as it is at the call, so the vault must be unlocked and its entries loaded.
  // The tests wait for four listed titles first. An unknown title gives an empty id.
  QString entryId(const QString& title) const {
    for (const PasswordEntry& entry : *controller.state().passwordEntries) {
      if (entry.title == title) return entry.id;
    }
    return {};
  }
  // Of the cards with this name, takes the one not hidden within the page. It can be null while
  // the page changes, so waiting conditions test the pointer before they use it.
  QWidget* detail() const {
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("passwordDetailCard"))) {
      if (card->isVisibleTo(page)) return card;
    }
    return nullptr;
  }
  // Searches again each time the condition is tested, so a dialog that opens late is found.
  // Editing and creating use the same object name, which is why the first save is waited for
  // before the second dialog is opened.
  QDialog* entryDialog() const {
    QDialog* shown = nullptr;
    settle([&] {
      shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
      return shown && shown->isVisible();
    });
    return shown;
  }

  // In the program: "复制密码" of GitHub, an edit of Mail, a new entry, then quit.
  void useTheVaultAndQuit() {
    PasswordsActions(controller).selectPasswordEntry(entryId(QStringLiteral("GitHub")));
    // The copy button is looked for inside the card, so the card must already show GitHub;
    // otherwise the click could reach another entry's card.
    ASSERT_TRUE(settle([&] { return detail() && detail()->accessibleName() == QStringLiteral("GitHub"); }));
    click(detail(), QStringLiteral("复制密码"));
    ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("密码已复制到剪贴板，将在 30 秒后自动清空。"); }));

    // Started without waiting for its result, because the steps below must fill in and confirm the
    // dialog it opens.
    startDetached(page->promptEditPasswordEntry(entryId(QStringLiteral("Mail"))));
    QDialog* edit = entryDialog();
    ASSERT_NE(edit, nullptr);
    // Only the account and the password change. expectKeptAndChanged() leaves exactly these two
    // fields of Mail out of its comparison, so a further edit here needs a matching change there.
    type(edit, QStringLiteral("账号"), QStringLiteral("me@new-mail"));
    type(edit, QStringLiteral("密码"), QStringLiteral("Mail#New2024"));
    click(edit, QStringLiteral("保存"));
    ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已更新密码条目：Mail"); }));

    click(page, QStringLiteral("新建条目"));
    QDialog* create = entryDialog();
    ASSERT_NE(create, nullptr);
    type(create, QStringLiteral("标题"), QStringLiteral("Wiki"));
    type(create, QStringLiteral("账号"), QStringLiteral("editor"));
    type(create, QStringLiteral("密码"), QStringLiteral("Wiki#Pass2024"));
    click(create, QStringLiteral("保存"));
    ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已创建密码条目：Wiki"); }));

    // Quit: the window goes, every queued save is written, the session ends with the process.
    delete window;
    // entryDialog() reads this pointer, so no step that needs the window may follow.
    window = nullptr;
    // Saves are queued, so the file may still lack the last edit until this returns. It has to
    // come before the session is closed and before a tool reads the vault.
    await(controller.waitForPersistIdle());
    PasswordsModuleSession::close();
  }

  // The tools see every foreign item as it was, the program's changes, the same ids; a merge of
  // the older copy adds nothing.
  void expectKeptAndChanged(const Dumped& before, const QString& vault, const QString& password) {
    const Dumped after = dump(vault, password);
    // The one extra entry is Wiki: four before, five after.
    EXPECT_EQ(after.entryCount, before.entryCount + 1);
    for (auto it = before.groups.begin(); it != before.groups.end(); ++it) {
      // A group that is gone reads as an undefined value, which never equals a path string, so
      // this catches lost groups as well as moved or renamed ones.
      EXPECT_EQ(after.groups[it.key()], it.value()) << "group " << it.key().toStdString();
    }
    EXPECT_EQ(after.groupCount, before.groupCount);
    for (auto it = before.entries.begin(); it != before.entries.end(); ++it) {
      const QJsonObject was = it.value().toObject();
      const QString title = was[QStringLiteral("title")].toString();
      SCOPED_TRACE(title.toStdString());
      ASSERT_TRUE(after.entries.contains(it.key())) << "the entry kept its UUID";
      const QJsonObject now = after.entries[it.key()].toObject();
      EXPECT_EQ(now[QStringLiteral("group")], was[QStringLiteral("group")]);
      EXPECT_EQ(now[QStringLiteral("attachments")], was[QStringLiteral("attachments")]);
      // Bank must still have its two versions. The check covers the edited Mail as well, so the
      // program's edit is expected to add no history version.
      EXPECT_EQ(now[QStringLiteral("history")], was[QStringLiteral("history")]);
      EXPECT_EQ(now[QStringLiteral("autotype")], was[QStringLiteral("autotype")]);
      QJsonObject wasFields = was[QStringLiteral("fields")].toObject();
      QJsonObject nowFields = now[QStringLiteral("fields")].toObject();
      if (title == QStringLiteral("Mail")) {
        EXPECT_EQ(nowFields[QStringLiteral("UserName")].toObject()[QStringLiteral("value")],
                  QStringLiteral("me@new-mail"));
        EXPECT_EQ(nowFields[QStringLiteral("Password")].toObject()[QStringLiteral("value")],
                  QStringLiteral("Mail#New2024"));
        EXPECT_TRUE(nowFields[QStringLiteral("Password")].toObject()[QStringLiteral("protected")].toBool());
        // Already checked above, these two are taken out of both copies so that the comparison
        // below covers all the other fields of Mail, with the custom ones and their protection.
        // The dumps themselves stay unchanged.
        for (const char* edited : {"UserName", "Password"}) {
          wasFields.remove(QString::fromLatin1(edited));
          nowFields.remove(QString::fromLatin1(edited));
        }
      }
      // Compares whole objects, so an added field fails just as a lost one, a changed value or a
      // changed protection flag does.
      EXPECT_EQ(nowFields, wasFields) << QJsonDocument(nowFields).toJson().toStdString();
    }
    // Found by title because the program gave it its UUID, which the earlier dump cannot contain.
    const QJsonObject wiki = byTitle(after, QStringLiteral("Wiki"));
    ASSERT_FALSE(wiki.isEmpty());
    EXPECT_EQ(wiki[QStringLiteral("fields")][QStringLiteral("Password")][QStringLiteral("value")],
              QStringLiteral("Wiki#Pass2024"));

    // The attachment, byte for byte, as keepassxc-cli exports it.
    const QString exported = homeDir_.file(QStringLiteral("exported.bin"));
    const ToolRun export_ = runTool(QStringLiteral("keepassxc-cli"),
                                    {QStringLiteral("attachment-export"), QStringLiteral("-q"), vault,
                                     QStringLiteral("GitHub"), QStringLiteral("恢复码.bin"), exported},
                                    lines({password}));
    ASSERT_EQ(export_.exitCode, 0) << export_.err.toStdString();
    EXPECT_EQ(readFileBytes(exported), readFileBytes(blobPath()));
  }
  void expectMergeAddsNothing(const QString& vault, const QString& olderCopy, const QStringList& passwords) {
    const Dumped before = dump(vault, passwords[0]);
    QStringList arguments{QStringLiteral("merge"), QStringLiteral("-q")};
    // With -s the tool uses one password for both files and reads a single line. Without it, two
    // lines are needed: the vault's password first, then the one of the copy.
    if (passwords.size() == 1) arguments << QStringLiteral("-s");
    const ToolRun merged = runTool(QStringLiteral("keepassxc-cli"), arguments << vault << olderCopy, lines(passwords));
    ASSERT_EQ(merged.exitCode, 0) << merged.err.toStdString();
    const Dumped after = dump(vault, passwords[0]);
    EXPECT_EQ(after.entryCount, before.entryCount);
    EXPECT_EQ(after.groupCount, before.groupCount);
    QSet<QString> titles;
    for (const QJsonValue& entry : after.entries) titles.insert(entry[QStringLiteral("title")].toString());
    // The set drops repeated titles. The five entries have five different titles, so a second Mail
    // under a new UUID would give six entries but still five titles.
    EXPECT_EQ(titles.size(), after.entryCount) << "no entry twice";
  }
};

TEST_F(PasswordsInteropTest, AVaultOfTheProgramKeepsWhatTheToolsAddedThroughItsUse) {
  initialise(kMasterText);
  auto passwords = PasswordsActions(controller);
  passwords.createPasswordVault(QStringLiteral("Home"), QStringLiteral("家里的账号"));
  // The vault just created is the active one, so its id is read here, before the entries that must
  // go into it.
  const QString vaultId = controller.state().activePasswordVaultId;
  for (const auto& [title, account, password] :
       {std::tuple{"GitHub", "octo", "Git#Hub2024"}, std::tuple{"Mail", "me@mail", "Mail#Old2024"},
        std::tuple{"Bank", "bank-user", "Bank#Vault2024"}}) {
    passwords.createPasswordEntry(PasswordEntryDraft{vaultId,
                                                     QString::fromUtf8(title),
                                                     QString::fromUtf8(account),
                                                     QString::fromUtf8(password),
                                                     QString(),
                                                     QString(),
                                                     {},
                                                     false});
  }
  // The tools work on the file itself, so the queued saves must be written first. The vault is
  // then locked while they change it, and the unlock further down brings in what they added.
  await(controller.waitForPersistIdle());
  lock();
  ASSERT_EQ(vaultFiles().size(), 1);
  const QString vault = secure(vaultFiles().first());

  keepassxcAdds(vault, kMasterText);
  const ToolRun foreign = python(kForeignScript, {vault, kMasterText});
  ASSERT_EQ(foreign.exitCode, 0) << foreign.err.toStdString();
  const Dumped before = dump(vault, kMasterText);
  ASSERT_EQ(before.entryCount, 4);
  // Makes sure the script's additions are really there; without them the later comparison would
  // find two empty histories equal and prove nothing.
  ASSERT_EQ(byTitle(before, QStringLiteral("Bank"))[QStringLiteral("history")].toArray().size(), 2);
  const QString olderCopy = homeDir_.file(QStringLiteral("older.kdbx"));
  // Copied after the tools' changes but before the program's, so it has the old Mail and no Wiki
  // when it is merged back.
  ASSERT_TRUE(QFile::copy(vault, olderCopy));

  unlockWith(kMasterText, [&] { return page->gateTitle().isEmpty(); });
  EXPECT_TRUE(settle([&] { return page->listedTitles().size() == 4; }));
  useTheVaultAndQuit();

  expectKeptAndChanged(before, vault, kMasterText);
  expectMergeAddsNothing(vault, olderCopy, {kMasterText});
}

TEST_F(PasswordsInteropTest, AnImportedVaultKeepsWhatTheToolsPutInItAndTheSourceStaysAsItWas) {
  const QString source = homeDir_.file(QStringLiteral("外部库.kdbx"));
  const ToolRun created = python(kCreateScript, {source, kSourcePassword});
  ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
  keepassxcAdds(source, kSourcePassword);
  const ToolRun foreign = python(kForeignScript, {source, kSourcePassword});
  ASSERT_EQ(foreign.exitCode, 0) << foreign.err.toStdString();
  // Taken once the tools are done with the source and before the import, so any later difference
  // comes from the program.
  const QByteArray sourceBytes = readFileBytes(source);
  const Dumped before = dump(source, kSourcePassword);
  ASSERT_EQ(before.entryCount, 4);

  // The import through the setup page: the file, its password, then the new master password.
  FakeHost picker({kDirectoryPickerChannel});
  // Answers the file picker with the source path. It must be set before the click that asks for a
  // file.
  picker.answer = [&](const HostMethodCall&) { return HostAnswer::ofValue(source); };
  click(page, QStringLiteral("导入 KDBX"));
  QDialog* first = dialog();
  type(first, QStringLiteral("passwordField"), kSourcePassword);
  click(first, QStringLiteral("继续"));
  QDialog* second = nullptr;
  ASSERT_TRUE(settle([&] {
    second = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
    // The search by name can still return the first dialog, so the wait goes on until a different
    // one is visible.
    return second && second != first && second->isVisible();
  }));
  type(second, QStringLiteral("passwordField"), kMasterText);
  type(second, QStringLiteral("confirmPasswordField"), kMasterText);
  click(second, QStringLiteral("确认"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("KDBX 密码库已导入。"); }));
  EXPECT_TRUE(settle([&] { return page->listedTitles().size() == 4; }));
  useTheVaultAndQuit();

  ASSERT_EQ(vaultFiles().size(), 1);
  const QString vault = secure(vaultFiles().first());
  EXPECT_EQ(readFileBytes(source), sourceBytes) << "the source file is left untouched";
  expectKeptAndChanged(before, vault, kMasterText);
  // The source still opens with its old password and the vault with the master password, so both
  // are passed, in the order of the files.
  expectMergeAddsNothing(vault, source, {kMasterText, kSourcePassword});
}

}  // namespace
