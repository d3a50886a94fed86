// The drawing editor page shown in the canvas web view. It talks to the application only
// through the host's script message handler "orvikCanvasHost" and the global
// window.OrvikCanvasHost.setScene; it loads nothing from anywhere else.
import React, { useCallback, useEffect, useRef } from "react";
import { createRoot } from "react-dom/client";
import {
  Excalidraw,
  MainMenu,
  restore,
  serializeAsJSON,
} from "@excalidraw/excalidraw";
import "@excalidraw/excalidraw/index.css";

// The page's inline script carries the Base64 of the initial scene's UTF-8 JSON, put there by
// the application in place of its marker.
const INITIAL_SCENE_BASE64 =
  typeof window.OrvikInitialSceneBase64 === "string" ? window.OrvikInitialSceneBase64 : "-";

// How long the drawing must rest before its scene is reported.
const CHANGE_PAUSE_MS = 400;

function post(message) {
  try {
    const handler = window.webkit?.messageHandlers?.orvikCanvasHost;
    if (handler) {
      handler.postMessage(JSON.stringify(message));
    }
  } catch (_) {
    // Nobody listens: nothing to tell.
  }
}

function errorText(error) {
  if (error && typeof error.message === "string" && error.message) {
    return error.message;
  }
  return String(error);
}

// The initial scene, or null when the page was given none (the marker was left as it was).
function decodeInitialScene() {
  let binary;
  try {
    binary = atob(INITIAL_SCENE_BASE64);
  } catch (_) {
    return null;
  }
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return JSON.parse(new TextDecoder("utf-8").decode(bytes));
}

// What the editor takes from a scene object in the scene file format.
function editorData(scene) {
  const source = scene && typeof scene === "object" && !Array.isArray(scene) ? scene : {};
  const restored = restore(
    {
      elements: Array.isArray(source.elements) ? source.elements : [],
      appState: source.appState && typeof source.appState === "object" ? source.appState : {},
      files: source.files && typeof source.files === "object" ? source.files : {},
    },
    null,
    null,
  );
  return restored;
}

function serialize(elements, appState, files) {
  return serializeAsJSON(elements, appState, files, "local");
}

function CanvasHost({ initialScene }) {
  const apiRef = useRef(null);
  const lastSceneText = useRef(null);
  const timer = useRef(null);
  const initialData = useRef(initialScene ? editorData(initialScene) : null);
  // Which of the application's canvases the page shows: given with each scene, carried back on
  // every report, so a report never lands on a canvas the page has since left.
  const sceneTag = useRef(0);

  const report = useCallback(() => {
    timer.current = null;
    const api = apiRef.current;
    if (!api) {
      return;
    }
    const text = serialize(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles());
    if (text === lastSceneText.current) {
      return;
    }
    lastSceneText.current = text;
    post({ type: "sceneChanged", scene: JSON.parse(text), tag: sceneTag.current });
  }, []);

  const onChange = useCallback(() => {
    if (timer.current !== null) {
      clearTimeout(timer.current);
    }
    timer.current = setTimeout(report, CHANGE_PAUSE_MS);
  }, [report]);

  const onApi = useCallback((api) => {
    if (!api || apiRef.current) {
      return;
    }
    apiRef.current = api;
    window.OrvikCanvasHost = {
      // The drawing not yet reported (its report waits for a pause), as JSON text, reported
      // now; null when the host has it already. The host asks before it quits or closes.
      takePendingScene() {
        if (timer.current !== null) {
          clearTimeout(timer.current);
          timer.current = null;
        }
        const text = serialize(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles());
        if (text === lastSceneText.current) {
          return null;
        }
        lastSceneText.current = text;
        return text;
      },
      setScene(json, tag) {
        const scene = JSON.parse(json);
        if (typeof tag === "number" && tag !== sceneTag.current) {
          // Another canvas: what the drawing still had to report goes to the one it leaves, and
          // no undo step of that one is left to apply to this one.
          if (timer.current !== null) {
            clearTimeout(timer.current);
            report();
          }
          sceneTag.current = tag;
          setTimeout(() => api.history.clear(), 0);
        }
        const data = editorData(scene);
        const text = serialize(data.elements, data.appState, data.files);
        const current = serialize(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles());
        lastSceneText.current = text;
        if (text === current) {
          // The page already shows it (for example its own report, sent back with a name).
          return;
        }
        const files = Object.values(data.files || {});
        if (files.length > 0) {
          api.addFiles(files);
        }
        api.updateScene({
          elements: data.elements,
          appState: {
            viewBackgroundColor: data.appState.viewBackgroundColor,
            gridSize: data.appState.gridSize,
            gridStep: data.appState.gridStep,
            gridModeEnabled: data.appState.gridModeEnabled,
          },
          captureUpdate: "NEVER",
        });
      },
    };
    // The editor has the initial scene now; what it would report is what it was given.
    lastSceneText.current = serialize(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles());
    post({ type: "ready" });
  }, [report]);

  useEffect(() => () => timer.current !== null && clearTimeout(timer.current), []);

  // Links in a drawing open only through the host, which hands web addresses to the system.
  const onLinkOpen = useCallback((element, event) => {
    const link = element?.link;
    if (typeof link !== "string" || !/^https?:\/\//i.test(link)) {
      event.preventDefault();
    }
  }, []);

  return (
    <Excalidraw
      excalidrawAPI={onApi}
      initialData={initialData.current}
      onChange={onChange}
      onLinkOpen={onLinkOpen}
      langCode="zh-CN"
      validateEmbeddable={false}
      UIOptions={{
        canvasActions: {
          loadScene: false,
          saveToActiveFile: false,
          export: false,
          saveAsImage: false,
        },
        tools: { image: true },
      }}
    >
      <MainMenu>
        <MainMenu.DefaultItems.ClearCanvas />
        <MainMenu.DefaultItems.ToggleTheme />
        <MainMenu.DefaultItems.ChangeCanvasBackground />
        <MainMenu.DefaultItems.Help />
      </MainMenu>
    </Excalidraw>
  );
}

class Boundary extends React.Component {
  componentDidCatch(error) {
    post({ type: "error", message: errorText(error) });
  }

  static getDerivedStateFromError() {
    return { failed: true };
  }

  render() {
    return this.state?.failed ? null : this.props.children;
  }
}

function start() {
  let initialScene = null;
  try {
    initialScene = decodeInitialScene();
  } catch (error) {
    post({ type: "error", message: "The initial scene cannot be read: " + errorText(error) });
    return;
  }
  // The host's "Hide" pill lies over the page's top right corner: the editor's own buttons
  // there (the library) keep clear of it.
  const style = document.createElement("style");
  style.textContent = ".excalidraw .layer-ui__wrapper__top-right { padding-right: 96px; box-sizing: border-box; }";
  document.head.appendChild(style);
  const container = document.getElementById("root");
  createRoot(container).render(
    <Boundary>
      <CanvasHost initialScene={initialScene} />
    </Boundary>,
  );
}

start();
