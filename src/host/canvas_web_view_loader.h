#pragma once

class HostChannels;
class HostViews;

// The canvas web view lives in a library of its own beside libApp, loaded when the library
// first asks for a canvas view: the web engine, its large libraries and the OpenGL context it
// shares are not paid for before the window's first frame, nor at all without a canvas.
// Registers the factory of "orvik.canvas.macos" that loads it; a library that cannot be loaded
// makes no view (the canvas shows its error) and is logged.
void registerCanvasWebViewLoader(HostViews& views, HostChannels& channels);
void unregisterCanvasWebViewLoader(HostViews& views);

// The library has been loaded in this process.
bool canvasWebViewLibraryLoaded();
