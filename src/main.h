#pragma once

class QMainWindow;

// The library's entry point: the host calls it once its main window exists and its
// channels are registered; the library builds its whole UI into that window.
void verdalisAppMain(QMainWindow* window);
