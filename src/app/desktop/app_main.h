#pragma once

class QMainWindow;

// The library's entry point: the host calls it once its main window exists and its
// channels are registered; the library builds its whole UI into that window.
void verdalisAppMain(QMainWindow* window);

// Every way of quitting ends here. The pages hand over what they hold, the writes that failed
// are tried again, the library waits for its pending writes (at most 5 s; past that it logs
// "app.quit" with what was still pending) and then ends the event loop with exit code 0, or 1
// (logged as "app.quit") when a change could not be saved. A request while a quit is under way
// starts nothing new.
void verdalisAppQuit();

// After the event loop has ended and the window is gone: waits up to timeoutMs for the
// library's worker threads to run dry and end. True when they have; otherwise a worker may
// still use static objects, and the host must end the process without destroying them.
bool verdalisAppStopWorkers(int timeoutMs);
