#pragma once

// Caps the C library's malloc arenas for the whole process. Every thread that allocates would
// otherwise get an arena of its own (up to eight per core), and a load that reads files on a
// few dozen workers grew each of them page by page. Call first thing in main, before any
// thread starts.
void boundMallocArenas();
