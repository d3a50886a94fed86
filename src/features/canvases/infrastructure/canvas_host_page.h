#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json_value.h"

// The drawing editor page: read once per run from beside the program, then filled with a
// scene for every start and reload of an editor. The page is small; the web view is served its
// script, stylesheet and fonts from the page's folder.

// Where the page is read from: "assets/canvas_host/host.html" beside the program, unless a
// test chose another file.
QString canvasHostPagePath();
// The folder of the page's own files (its script, stylesheet and fonts): the page file's folder.
QString canvasHostAssetsFolder();
// Chooses the page file and forgets what was read (tests only).
void setCanvasHostPagePathForTesting(const QString& path);

// The page's bytes with where its scene markers stand, found once: the page is filled again for
// every start and reload of an editor.
struct CanvasHostPage {
  QByteArray bytes;
  QList<qsizetype> markers;
};
CanvasHostPage indexCanvasHostPage(QByteArray bytes);

// The page. Every caller during a run shares one read: a second caller waits for the first
// read, later callers get its result at once, and a failed read fails the same way for the
// rest of the run (std::runtime_error with the reason).
QCoro::Task<CanvasHostPage> loadCanvasHostPage();

// The page with the scene in it: every quoted marker "__ORVIK_INITIAL_SCENE_BASE64_VALUE__"
// (its quotes included) becomes the double-quoted Base64 of the scene's compact UTF-8 JSON.
QByteArray renderCanvasHostPage(const CanvasHostPage& page, const Json& scene);
QByteArray renderCanvasHostPage(const QByteArray& page, const Json& scene);

// The scene's compact JSON text, keys in their order.
QString canvasSceneJsonText(const Json& scene);

// A message or scene value as a JSON object: a text is parsed, any other value is written as
// JSON and read back; anything that is not an object gives nothing.
std::optional<Json> decodeCanvasHostPayload(const QVariant& value);
