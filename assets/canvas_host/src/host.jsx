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
// The editor's own package for the shapes' order keys (its dependency, pinned by the lockfile).
import { generateNKeysBetween } from "fractional-indexing";

performance.mark("editor-script");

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

// The page's last inline script carries the Base64 of the initial scene's UTF-8 JSON, put there
// by the application in place of its marker. This script runs as soon as it is loaded, so the
// editor starts while the rest of the page (the scene) still arrives: the scene is read once the
// page has been read to its end.
function initialSceneBase64() {
  return new Promise((resolve) => {
    const take = () =>
      resolve(typeof window.OrvikInitialSceneBase64 === "string" ? window.OrvikInitialSceneBase64 : "-");
    if (document.readyState === "loading") {
      document.addEventListener("DOMContentLoaded", take, { once: true });
    } else {
      take();
    }
  });
}

// The initial scene, or null when the page was given none (the marker was left as it was).
function decodeInitialScene(base64) {
  let binary;
  try {
    binary = atob(base64);
  } catch (_) {
    return null;
  }
  // A plain loop: a scene of megabytes is copied many times faster than through an iterator.
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) {
    bytes[i] = binary.charCodeAt(i);
  }
  return JSON.parse(new TextDecoder("utf-8").decode(bytes));
}

// Shapes of a scene written before shapes carried order keys, keyed in their order with the keys
// the editor itself would give them: the editor's own repair looks through all later shapes for
// each shape without a key, which takes long for thousands of shapes.
function withOrderKeys(elements) {
  if (elements.length === 0 || elements.some((element) => !element || typeof element !== "object" || element.index)) {
    return elements;
  }
  const keys = generateNKeysBetween(null, null, elements.length);
  return elements.map((element, i) => ({ ...element, index: keys[i] }));
}

// What the editor takes from a scene object in the scene file format, as the editor restores it
// itself from its initial data.
function editorInput(scene) {
  const source = scene && typeof scene === "object" && !Array.isArray(scene) ? scene : {};
  return {
    elements: Array.isArray(source.elements) ? withOrderKeys(source.elements) : [],
    appState: source.appState && typeof source.appState === "object" ? source.appState : {},
    files: source.files && typeof source.files === "object" ? source.files : {},
  };
}

// What the editor takes from a scene object in the scene file format.
function editorData(scene) {
  return restore(editorInput(scene), null, null);
}

function serialize(elements, appState, files) {
  return serializeAsJSON(elements, appState, files, "local");
}

// Empties the editor's undo and redo steps at once, before a key pressed meanwhile can apply one
// to the scene set next (which the editor then takes without a step of its own). The editor's
// history has no call that tells its undo and redo buttons; an undo with nothing to undo does, and
// changes nothing.
function forgetUndoSteps(api) {
  api.history.clear();
  document
    .querySelector(".excalidraw-container")
    ?.dispatchEvent(new KeyboardEvent("keydown", { key: "z", code: "KeyZ", ctrlKey: true, bubbles: true, cancelable: true }));
}

// initialData: a promise of the initial scene's editor input (or null), which the editor awaits
// after it has drawn its interface.
function CanvasHost({ initialData }) {
  const apiRef = useRef(null);
  const lastSceneText = useRef(null);
  const timer = useRef(null);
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
    performance.mark("editor-made");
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
          forgetUndoSteps(api);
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
    // The editor tells its first change once it has mounted the initial scene, its toolbar shown:
    // only then is it ready, and what it would report is what it was given. Both happen in one
    // task, so whatever the host sends in answer to "ready" finds the baseline set.
    const stopWaiting = api.onChange((elements) => {
      stopWaiting();
      performance.mark("scene-mounted", { detail: elements.length });
      post({ type: "ready" });
      lastSceneText.current = serialize(api.getSceneElementsIncludingDeleted(), api.getAppState(), api.getFiles());
    });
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
      initialData={initialData}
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
  // The host's "Hide" pill lies over the page's top right corner: the editor's own buttons
  // there (the library) keep clear of it.
  const style = document.createElement("style");
  style.textContent = ".excalidraw .layer-ui__wrapper__top-right { padding-right: 96px; box-sizing: border-box; }";
  document.head.appendChild(style);
  const root = createRoot(document.getElementById("root"));
  // A scene that cannot be read leaves no editor: the editor never gets it, and goes.
  const initialData = initialSceneBase64()
    .then((base64) => {
      const scene = decodeInitialScene(base64);
      performance.mark("scene-read");
      return scene ? editorInput(scene) : null;
    })
    .catch((error) => {
      post({ type: "error", message: "The initial scene cannot be read: " + errorText(error) });
      root.unmount();
      return new Promise(() => {});
    });
  root.render(
    <Boundary>
      <CanvasHost initialData={initialData} />
    </Boundary>,
  );
}

start();
