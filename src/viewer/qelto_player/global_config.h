// The engine's process-wide services, started once by the first call: the audio manager, the
// I/O queue and its thread, the timer heap and its thread, and the video record core. They
// live for the rest of the process.
#pragma once

// 0 the first time; every later call logs "the global var inited, do not init again" (an
// information line: callers call it before every call) and returns -1. A failure tears down what steps 2 to 4
// made and returns -1 (the next call tries again).
int global_config_init(void);
// Whether the services are up.
int global_config_inited(void);
