/*
 * Feeds JSON literals through the canvas records' readers and writers and compares the results
 * with expected fields or with dumped text. Workspace checks go from parsed text through
 * CanvasWorkspace::fromJson and back through toJson. Canvas checks stop at the fields and at
 * sceneJson, which supplies a scene even when the input has none. Dumped text is compared instead
 * of parsed values, so a change in key order or indentation fails too. The tests share only
 * constant input and need no particular order.
 */
#include "model/canvases/canvases_records.h"
#include "support/json_text.h"
#include "support/test_support.h"

namespace {

// Serves as both input and expected output, so its key order and two-space indentation are part of
// the check. The unsorted "z" and "a" keys would expose a writer that sorts, and "custom" one that
// drops unknown scene keys.
const char* const kSpaceText = R"({
  "id": "canvas-workspace-1774090683123456",
  "name": "产品",
  "description": "",
  "relativePath": "canvases/产品",
  "canvasOrder": [
    "canvas-b",
    "canvas-a"
  ],
  "canvases": [
    {
      "id": "canvas-a",
      "name": "流程",
      "relativePath": "canvases/产品/流程.excalidraw",
      "fileName": "流程.excalidraw",
      "updatedAt": "2026-03-21 10:58",
      "lastOpenedAt": "",
      "elementCount": 2,
      "scene": {
        "type": "excalidraw",
        "elements": [
          {
            "id": "e1",
            "isDeleted": false
          }
        ],
        "custom": {
          "z": 1,
          "a": null
        }
      }
    },
    {
      "id": "canvas-b",
      "name": "Weekly",
      "relativePath": "",
      "fileName": "",
      "updatedAt": "",
      "lastOpenedAt": "2026-03-22 09:20",
      "elementCount": 0,
      "scene": {
        "type": "excalidraw",
        "version": 2,
        "source": "https://excalidraw.com",
        "name": "Weekly",
        "elements": [],
        "appState": {
          "viewBackgroundColor": "#ffffff",
          "gridSize": null
        },
        "files": {}
      }
    }
  ]
})";

// Gives ids in array order, which may differ from canvasOrder.
QStringList canvasIds(const CanvasWorkspace& space) {
  QStringList ids;
  for (const CanvasFile& canvas : space.canvases) {
    ids.append(canvas.id);
  }
  return ids;
}

TEST(CanvasRecords, SpaceRoundTripsByteForByte) {
  const CanvasWorkspace space = CanvasWorkspace::fromJson(parseJsonText(kSpaceText));
  EXPECT_EQ(space.canvasOrder, (QStringList{"canvas-b", "canvas-a"}));
  // Reading leaves the array as stored: canvasOrder says b then a, yet the canvases stay a then b.
  EXPECT_EQ(canvasIds(space), (QStringList{"canvas-a", "canvas-b"}));
  // The stored count is kept, not recounted: the scene lists one element but the record says 2.
  EXPECT_EQ(space.canvases[0].elementCount, 2);
  EXPECT_EQ(dumpJson(space.toJson()), kSpaceText);
  EXPECT_EQ(dumpJson(space.canvases[1].sceneJson()), dumpJson(createEmptyCanvasScene("Weekly")));
}

TEST(CanvasRecords, OrderKeepsFirstMentionOfKnownIdsThenTheRest) {
  struct Case {
    const char* order;
    QStringList expected;
  };
  // In the first row "b" is taken, the blank, the repeated "b" and the unknown "zz" are dropped,
  // and " a" is trimmed to "a". The unmentioned "c" then follows in array order, giving b, a, c.
  // An order that is not an array counts as empty.
  const Case cases[] = {
      {R"(["b", "  ", "b", "zz", " a"])", {"b", "a", "c"}},
      {"[]", {"a", "b", "c"}},
      {"null", {"a", "b", "c"}},
      {R"(["c", "a", "b"])", {"c", "a", "b"}},
      {R"([1, "c", null])", {"c", "a", "b"}},
      {R"("c")", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    const std::string text =
        std::string(R"({"id":"s","canvases":[{"id":"a"},{"id":"b"},{"id":"c"}],"canvasOrder":)") + c.order + "}";
    const CanvasWorkspace space = CanvasWorkspace::fromJson(*parseJson(QByteArray::fromStdString(text)));
    EXPECT_EQ(space.canvasOrder, c.expected) << c.order;
  }
  // A number in the order is matched by its text, so 7 finds the canvas with id "7". The 1 in the
  // table above was dropped because no canvas has that id.
  const CanvasWorkspace numbered =
      CanvasWorkspace::fromJson(parseJsonText(R"({"canvases":[{"id":"7"},{"id":"x"}],"canvasOrder":[7,"x"]})"));
  EXPECT_EQ(numbered.canvasOrder, (QStringList{"7", "x"}));
}

TEST(CanvasRecords, LenientReadsWithDefaults) {
  const CanvasWorkspace onlyId = CanvasWorkspace::fromJson(parseJsonText(R"({"id":"s"})"));
  EXPECT_EQ(onlyId.id, "s");
  EXPECT_TRUE(onlyId.name.isEmpty() && onlyId.description.isEmpty() && onlyId.relativePath.isEmpty());
  EXPECT_TRUE(onlyId.canvases.empty() && onlyId.canvasOrder.isEmpty());

  struct Case {
    const char* text;
    QString name;
    QString sceneName;
    qint64 elementCount;
  };
  // A fraction is cut, so 3.9 reads as 3, while the string "4" is not converted and gives 0. A
  // scene that is not an object is replaced by an empty one named after the canvas, or "Canvas"
  // when the name is empty.
  const Case cases[] = {
      {R"({"id":"c","name":"Plan"})", "Plan", "Plan", 0},
      {R"({"id":"c"})", "", "Canvas", 0},
      {R"({"id":"c","name":"Plan","scene":[1],"elementCount":3.9})", "Plan", "Plan", 3},
      {R"({"id":"c","name":null,"scene":"x","elementCount":"4"})", "", "Canvas", 0},
      {R"({"id":5,"name":7,"scene":null})", "", "Canvas", 0},
  };
  for (const Case& c : cases) {
    CanvasFile canvas;
    EXPECT_NO_THROW(canvas = CanvasFile::fromJson(parseJsonText(c.text))) << c.text;
    EXPECT_EQ(canvas.name, c.name) << c.text;
    EXPECT_EQ(canvas.elementCount, c.elementCount) << c.text;
    EXPECT_EQ(dumpJson(canvas.sceneJson()), dumpJson(createEmptyCanvasScene(c.sceneName))) << c.text;
  }
  for (const char* text : {R"({"id":3,"canvases":"x","canvasOrder":{},"name":[]})", R"({"canvases":[1,{"id":"a"}]})",
                           "[]", "null"}) {
    EXPECT_NO_THROW(CanvasWorkspace::fromJson(parseJsonText(text))) << text;
  }
  // The entry 1 is not an object and is skipped without losing the valid canvas after it.
  EXPECT_EQ(canvasIds(CanvasWorkspace::fromJson(parseJsonText(R"({"canvases":[1,{"id":"a"}]})"))), QStringList{"a"});
}

TEST(CanvasRecords, SpaceTextsOfTheSeedAreNormalised) {
  // Surrounding whitespace goes only when the trimmed text is one of the seed's own texts. " 设计 "
  // therefore keeps its spaces, and "默认 x" is no match.
  const std::pair<QString, QString> cases[] = {
      {" 默认 ", "默认"}, {"默认画布空间\n", "默认画布空间"}, {" 设计 ", " 设计 "}, {"", ""}, {"默认 x", "默认 x"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(normalizeCanvasWorkspaceText(text), expected) << text.toStdString();
  }
  const CanvasWorkspace space =
      CanvasWorkspace::fromJson(parseJsonText(R"({"name":" 默认 ","description":" other "})"));
  EXPECT_EQ(space.name, "默认");
  EXPECT_EQ(space.description, " other ");
}

TEST(CanvasRecords, EmptySceneAndSeed) {
  EXPECT_EQ(dumpJson(createEmptyCanvasScene("图")),
            "{\n  \"type\": \"excalidraw\",\n  \"version\": 2,\n  \"source\": \"https://excalidraw.com\",\n"
            "  \"name\": \"图\",\n  \"elements\": [],\n  \"appState\": {\n    \"viewBackgroundColor\": "
            "\"#ffffff\",\n    \"gridSize\": null\n  },\n  \"files\": {}\n}");
  const std::vector<CanvasWorkspace> seed = buildCanvasSeedWorkspaces();
  // Stops the test here on a wrong size, since the lines below index the first workspace.
  ASSERT_EQ(seed.size(), 1u);
  EXPECT_EQ(seed[0].id, "canvas-workspace-default");
  EXPECT_EQ(seed[0].name, "默认");
  EXPECT_EQ(seed[0].description, "默认画布空间");
  EXPECT_EQ(seed[0].canvasOrder, (QStringList{"canvas-ia", "canvas-editor", "canvas-weekly"}));
  EXPECT_EQ(canvasIds(seed[0]), seed[0].canvasOrder);
  EXPECT_EQ(seed[0].canvases[0].lastOpenedAt, "2026-03-21 10:32");
  EXPECT_EQ(seed[0].canvases[2].updatedAt, "2026-03-22 09:20");
  EXPECT_EQ(readJsonString(seed[0].canvases[1].sceneJson(), "name"), "Editor Flow");
  // The seed survives a round trip through its JSON form unchanged.
  EXPECT_EQ(dumpJson(CanvasWorkspace::fromJson(seed[0].toJson()).toJson()), dumpJson(seed[0].toJson()));
}

}  // namespace
