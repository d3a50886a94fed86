/*
 * Checks the folder picker's channel handler by calling it directly and, for the library's own
 * functions, through the shared channel registry. A folder becomes a Base64 bookmark, and
 * activating that bookmark puts the folder in one of two slots, data or export, whose rules for
 * odd input differ. Most tests compare whole answers through one helper that knows three outcomes:
 * nothing, a path or an error. The dialog tests use the real dialog, so the code that answers it
 * has to be queued before the pick starts. A test that registers the handler in the shared
 * registry takes it out again at its end.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include "app/platform/directory_picker.h"
#include "app/platform/host_channels.h"
#include "host/directory_picker_channel_handler.h"
#include "support/test_support.h"

namespace {

// Takes bytes and not text so that a case can pack a path that is not valid UTF-8.
QString b64(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

// The test framework builds a new fixture for each test, so both slots start empty and an access
// check set in one test does not reach the next.
class DirectoryPickerHost : public ::testing::Test {
 protected:
  // Goes straight to the handler, past the registry, and waits until the answer is there.
  HostAnswer call(const QString& method, std::optional<QVariantMap> arguments) {
    return await(handler_.handleMethodCall({method, std::move(arguments)}));
  }
  static QVariantMap bookmark(const QString& text) { return {{"bookmarkBase64", text}}; }

  TempRoot root_;
  OrvikDirectoryPickerChannelHandler handler_;
};

struct Expect {
  enum Kind { nothing, path, error } kind;
  QString text;  // the path, or the error code
  QString message = {};
  // Left invalid, it means that the details are not compared, not that they must be empty. Tests
  // that need empty details check that themselves.
  QVariant details = {};
};

// A failed ASSERT leaves only this function, so the caller goes on with its next case. The kind of
// answer is asserted before its value or error is read.
void check(const HostAnswer& answer, const Expect& expected) {
  switch (expected.kind) {
    case Expect::nothing:
      ASSERT_TRUE(answer.isValue());
      EXPECT_TRUE(answer.value().isNull());
      break;
    case Expect::path:
      ASSERT_TRUE(answer.isValue());
      // The whole map is compared, so an extra key beside the path would fail too.
      EXPECT_EQ(answer.value().toMap(), (QVariantMap{{"path", expected.text}}));
      break;
    case Expect::error:
      ASSERT_TRUE(answer.isError());
      EXPECT_EQ(answer.error().code, expected.text);
      EXPECT_EQ(answer.error().message, expected.message);
      if (expected.details.isValid()) {
        EXPECT_EQ(answer.error().details, expected.details);
      }
      break;
  }
}

// A bookmark is the Base64 of an absolute folder path; activation checks the folder and
// answers with its cleaned path, nothing, or the error codes the library expects.
TEST_F(DirectoryPickerHost, ActivatesBookmarksOfExistingFolders) {
  const QString folder = root_.path();
  // Names the folder itself by way of its subfolder, so the cleaned answer must equal the plain
  // path.
  const QString dotted = folder + "/sub/..";
  QDir().mkpath(folder + "/sub");
  writeFileText(root_.file("file.txt"), "x");
  const QString token = OrvikDirectoryPickerChannelHandler::bookmarkFor(folder);
  // A bookmark holds nothing but the path's UTF-8 bytes, which is why the cases below can make
  // their own.
  EXPECT_EQ(QByteArray::fromBase64(token.toLatin1()), folder.toUtf8());
  const QString missing = b64((folder + "/gone").toUtf8());
  // Each case is sent to both activation methods, and the two columns hold what each must answer.
  struct Case {
    const char* name;
    std::optional<QVariantMap> arguments;
    Expect data;
    Expect exportSlot;
  };
  const QString resolveData = "Failed to resolve a security-scoped bookmark.";
  const QString resolveExport = "Failed to resolve export directory.";
  // The slots agree on good folders and on bad paths but not on odd input. Blanks around a
  // bookmark are trimmed for data, while export answers nothing. An empty or missing bookmark is
  // nothing for data and an error for export; absent arguments are the reverse. The case that is
  // not UTF-8 starts with a slash, so it is not refused merely for being relative.
  const std::vector<Case> cases = {
      {"folder", bookmark(token), {Expect::path, folder}, {Expect::path, folder}},
      {"dots are cleaned", bookmark(b64(dotted.toUtf8())), {Expect::path, folder}, {Expect::path, folder}},
      {"blanks around", bookmark(" " + token + "\n"), {Expect::path, folder}, {Expect::nothing, {}}},
      {"blank", bookmark("  "), {Expect::nothing, {}}, {Expect::nothing, {}}},
      {"empty", bookmark(""), {Expect::nothing, {}}, {Expect::error, "bookmark_resolve_failed", resolveExport}},
      {"missing key", QVariantMap{}, {Expect::nothing, {}}, {Expect::error, "bookmark_resolve_failed", resolveExport}},
      {"not base64", bookmark("%%%"), {Expect::nothing, {}}, {Expect::nothing, {}}},
      {"no arguments", std::nullopt, {Expect::error, "invalid_args", "Expected bookmark arguments."}, {Expect::nothing, {}}},
      {"missing folder", bookmark(missing), {Expect::error, "bookmark_resolve_failed", resolveData, QString("No folder exists at " + folder + "/gone.")},
       {Expect::error, "bookmark_resolve_failed", resolveExport, QVariant()}},
      {"a file", bookmark(b64(root_.file("file.txt").toUtf8())), {Expect::error, "bookmark_resolve_failed", resolveData},
       {Expect::error, "bookmark_resolve_failed", resolveExport}},
      {"relative path", bookmark(b64("data/root")), {Expect::error, "bookmark_resolve_failed", resolveData},
       {Expect::error, "bookmark_resolve_failed", resolveExport}},
      {"not UTF-8", bookmark(b64("/\xff\xfe")), {Expect::error, "bookmark_resolve_failed", resolveData},
       {Expect::error, "bookmark_resolve_failed", resolveExport}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(call("activateDirectoryBookmark", c.arguments), c.data);
    check(call("activateExportDirectoryBookmark", c.arguments), c.exportSlot);
  }
  // Asked again because the comparison above skips details that are expected to be invalid.
  const HostAnswer exportDetails = call("activateExportDirectoryBookmark", bookmark(missing));
  EXPECT_TRUE(exportDetails.error().details.isNull()) << "export errors carry no details";
}

// The two slots are independent; a failed activation keeps what was held; clearing empties one.
TEST_F(DirectoryPickerHost, KeepsTheDataAndExportSlotsApart) {
  const QString a = root_.file("a");
  const QString b = root_.file("b");
  QDir().mkpath(a);
  QDir().mkpath(b);
  check(call("activateDirectoryBookmark", bookmark(OrvikDirectoryPickerChannelHandler::bookmarkFor(a))), {Expect::path, a});
  check(call("activateExportDirectoryBookmark", bookmark(OrvikDirectoryPickerChannelHandler::bookmarkFor(b))),
        {Expect::path, b});
  EXPECT_EQ(handler_.activeDirectory(), a);
  EXPECT_EQ(handler_.activeExportDirectory(), b);
  // The bookmark is well formed but its folder does not exist. The failure must leave the data
  // slot on the first folder and not empty it.
  call("activateDirectoryBookmark", bookmark(b64((root_.path() + "/none").toUtf8())));
  EXPECT_EQ(handler_.activeDirectory(), a);
  // Export is cleared first, while data still holds a folder, so a clear that emptied both slots
  // would show.
  check(call("clearActiveExportDirectoryAccess", std::nullopt), {Expect::nothing, {}});
  EXPECT_EQ(handler_.activeExportDirectory(), std::nullopt);
  EXPECT_EQ(handler_.activeDirectory(), a);
  check(call("clearActiveDirectoryAccess", std::nullopt), {Expect::nothing, {}});
  EXPECT_EQ(handler_.activeDirectory(), std::nullopt);
  // Method names are matched by case: with a capital P this is an unknown method, and no dialog
  // opens.
  EXPECT_TRUE(call("PickDirectory", std::nullopt).isNotImplemented());
}

// A folder this user may not enter is refused, and each slot keeps the folder it held.
TEST_F(DirectoryPickerHost, RefusesFoldersThatCannotBeEntered) {
  const QString open = root_.file("open");
  const QString locked = root_.file("locked");
  QDir().mkpath(open);
  QDir().mkpath(locked);
  // Replacing the check makes the refusal independent of file permissions, which would not stop a
  // run as root. The path is captured by value because the handler keeps the function.
  handler_.setAccessCheck([locked](const QString& folder) { return folder != locked; });
  const QVariantMap openBookmark = bookmark(OrvikDirectoryPickerChannelHandler::bookmarkFor(open));
  const QVariantMap lockedBookmark = bookmark(OrvikDirectoryPickerChannelHandler::bookmarkFor(locked));
  check(call("activateDirectoryBookmark", openBookmark), {Expect::path, open});
  // Both slots hold a folder before the refusals, so the checks at the end can tell "kept" from
  // "was empty".
  check(call("activateExportDirectoryBookmark", openBookmark), {Expect::path, open});

  // The data error names the folder in its details. The export error has its own wording and no
  // details.
  check(call("activateDirectoryBookmark", lockedBookmark),
        {Expect::error, "access_denied", "Failed to start accessing the selected directory.", locked});
  const HostAnswer exportAnswer = call("activateExportDirectoryBookmark", lockedBookmark);
  check(exportAnswer, {Expect::error, "access_denied", "Failed to access export directory."});
  EXPECT_TRUE(exportAnswer.error().details.isNull());
  EXPECT_EQ(handler_.activeDirectory(), open);
  EXPECT_EQ(handler_.activeExportDirectory(), open);
}

// A folder given as text gets the bookmark a pick of it gets, which activates it; what is no
// folder this user may enter is refused with its reason, through the library's call too.
TEST_F(DirectoryPickerHost, BookmarksAFolderGivenAsText) {
  const QString folder = root_.file("typed");
  const QString locked = root_.file("locked");
  QDir().mkpath(folder);
  QDir().mkpath(locked);
  writeFileText(root_.file("file.txt"), "x");
  handler_.setAccessCheck([locked](const QString& path) { return path != locked; });
  const auto path = [](const QString& text) { return QVariantMap{{"path", text}}; };

  // The blanks are trimmed and the dots resolved before the folder is looked up: no "sub" folder
  // exists here, so the path as typed would not lead anywhere.
  const HostAnswer answer = call("bookmarkDirectory", path(" " + folder + "/sub/.. "));
  ASSERT_TRUE(answer.isValue());
  EXPECT_EQ(
      answer.value().toMap(),
      (QVariantMap{{"path", folder}, {"bookmarkBase64", OrvikDirectoryPickerChannelHandler::bookmarkFor(folder)}}));
  // The bookmark must also work in the other direction, activating the folder it was made from.
  check(call("activateDirectoryBookmark", bookmark(answer.value().toMap().value("bookmarkBase64").toString())),
        {Expect::path, folder});

  const QString notFull = "The path is not a full folder path.";
  struct Case {
    const char* name;
    std::optional<QVariantMap> arguments;
    Expect refusal;
  };
  // Text that is no absolute path, including blank or absent text, gets one message; a full path
  // with no folder behind it gets another that names the path. Only an existing folder gets as far
  // as the access check and its different code.
  const std::vector<Case> cases = {
      {"missing",
       path(root_.file("gone")),
       {Expect::error, "not_a_folder", "No folder exists at " + root_.file("gone") + "."}},
      {"a file",
       path(root_.file("file.txt")),
       {Expect::error, "not_a_folder", "No folder exists at " + root_.file("file.txt") + "."}},
      {"relative", path("typed"), {Expect::error, "not_a_folder", notFull}},
      {"blank", path("  "), {Expect::error, "not_a_folder", notFull}},
      {"no arguments", std::nullopt, {Expect::error, "not_a_folder", notFull}},
      {"not to be entered",
       path(locked),
       {Expect::error, "access_denied", "The folder " + locked + " cannot be read or entered."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(call("bookmarkDirectory", c.arguments), c.refusal);
  }

  // bookmarkTypedDirectory takes no handler, so its call has to find one in the shared registry.
  HostChannels::shared().setHostHandler(kDirectoryPickerChannel,
                                        [this](HostMethodCall c) { return handler_.handleMethodCall(std::move(c)); });
  const PickedFileSystemPath typed = await(bookmarkTypedDirectory(folder));
  EXPECT_EQ(typed.path, folder);
  EXPECT_EQ(typed.bookmarkBase64, OrvikDirectoryPickerChannelHandler::bookmarkFor(folder));
  // The library turns an error answer into an exception that carries the handler's message.
  // Reaching the line after the call means that nothing was thrown.
  try {
    await(bookmarkTypedDirectory(root_.file("gone")));
    ADD_FAILURE() << "a missing folder is refused";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(QString::fromUtf8(error.what()), "No folder exists at " + root_.file("gone") + ".");
  }
  // The registered lambda captures this fixture, while the registry outlives it. Left in place, it
  // would point to a destroyed object in later tests.
  HostChannels::shared().setHostHandler(kDirectoryPickerChannel, {});
}

// Clicks the dialog's confirm button, as the user would.
void confirm(QFileDialog& dialog) {
  // Searches the dialog's child widgets, so it depends on a dialog built from Qt widgets; a native
  // one would have no button box to find.
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  for (QAbstractButton* button : box->buttons()) {
    // Chosen by role and not by text, so the label can be checked separately against the one the
    // dialog was given.
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      EXPECT_EQ(button->text(), dialog.labelText(QFileDialog::Accept));
      button->click();
      return;
    }
  }
  ADD_FAILURE() << "no confirm button";
}

// Drives the real dialog: checks its button text and start folder, then picks or cancels.
void answerDialog(std::function<void(QFileDialog&)> act) {
  QTimer::singleShot(0, [act] {
    // The wait ends as soon as a file dialog is the active modal window, and gives up after five
    // seconds.
    const bool shown = QTest::qWaitFor(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!shown || dialog == nullptr) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    act(*dialog);
  });
}

// The call returns to its caller while the dialog is open, and answers once it closes.
TEST_F(DirectoryPickerHost, TheDialogRunsNoEventLoopOfItsOwn) {
  auto picking = handler_.handleMethodCall({"pickDirectory", QVariantMap{{"initialDirectory", root_.path()}}});
  EXPECT_FALSE(picking.isReady());
  // No event loop has run since the call, so the dialog must have been opened before the call
  // returned.
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  dialog->reject();
  // Closing the dialog lets the suspended call finish; only now is its answer collected.
  const HostAnswer answer = await(std::move(picking));
  EXPECT_TRUE(answer.isValue());
  // Cancelling is a success with no value, not an error.
  EXPECT_FALSE(answer.value().isValid());
}

TEST_F(DirectoryPickerHost, PicksThroughTheDialog) {
  const QString chosen = root_.file("chosen");
  QDir().mkpath(chosen);
  writeFileText(root_.file("doc.txt"), "x");
  HostChannels::shared().setHostHandler(kDirectoryPickerChannel,
                                        [this](HostMethodCall c) { return handler_.handleMethodCall(std::move(c)); });
  struct Case {
    const char* name;
    QVariantMap arguments;
    QString button;
    QString startFolder;
  };
  // Both the start folder and the prompt are trimmed. A prompt that is blank after trimming counts
  // as absent, so the button keeps its default text.
  const std::vector<Case> cases = {
      {"defaults", {{"initialDirectory", root_.path()}}, QStringLiteral("选择文件夹"), root_.path()},
      {"trimmed prompt", {{"initialDirectory", " " + root_.path() + " "}, {"prompt", QStringLiteral(" 选择导出目录 ")}},
       QStringLiteral("选择导出目录"), root_.path()},
      {"blank prompt", {{"initialDirectory", root_.path()}, {"prompt", "  "}}, QStringLiteral("选择文件夹"), root_.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString button;
    QString start;
    // The captures by reference hold because the await below does not finish until the dialog has
    // closed, while these variables are still in scope.
    answerDialog([&](QFileDialog& dialog) {
      // Read while the dialog is open and compared after the answer, when the dialog may be gone.
      button = dialog.labelText(QFileDialog::Accept);
      start = dialog.directory().absolutePath();
      // Selecting only marks the folder; the pick is complete when the confirm button is clicked.
      dialog.selectFile(chosen);
      confirm(dialog);
    });
    const HostAnswer answer = await(handler_.handleMethodCall({"pickDirectory", c.arguments}));
    EXPECT_EQ(button, c.button);
    EXPECT_EQ(start, c.startFolder);
    ASSERT_TRUE(answer.isValue());
    const QVariantMap map = answer.value().toMap();
    EXPECT_EQ(map.value("path"), QVariant(chosen));
    // The bookmark activates the picked folder again.
    check(call("activateDirectoryBookmark", bookmark(map.value("bookmarkBase64").toString())), {Expect::path, chosen});
  }
  // Through the library's function, a cancelled dialog arrives as no selection at all.
  answerDialog([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(await(pickDirectorySelection()), std::nullopt);

  QString fileButton;
  answerDialog([&](QFileDialog& dialog) {
    fileButton = dialog.labelText(QFileDialog::Accept);
    dialog.selectFile(root_.file("doc.txt"));
    confirm(dialog);
  });
  // The blank prompt again gives a default label, this time the one for files. A picked file comes
  // back with its path alone, since bookmarks are made for folders.
  const auto file = await(pickFileSelection(" ", root_.path()));
  EXPECT_EQ(fileButton, QStringLiteral("选择文件"));
  EXPECT_EQ(file, (PickedFileSystemPath{root_.file("doc.txt"), std::nullopt}));
  // Taken out for the same reason as in the test above: the lambda must not outlive the fixture.
  HostChannels::shared().setHostHandler(kDirectoryPickerChannel, {});
}

}  // namespace
