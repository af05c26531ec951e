// The FFmpeg libraries (libavutil, libavcodec, libavformat, libswscale, libswresample) are
// loaded on first use instead of with the program: together with the libraries they pull in
// they are about three quarters of what the dynamic loader does at start, and nothing before
// a call, a recording or a clip needs them. This library defines the FFmpeg functions the
// engine and the screens call, each of which loads the libraries (once, on any thread) and
// then calls the real one; code includes FFmpeg's own headers and calls FFmpeg as usual.
//
// av_log_set_callback() before the load does not load: the callback is kept and handed to
// FFmpeg as the libraries load, before any other FFmpeg function runs. A library that cannot
// be loaded ends the program with a message, as the loader did when they were linked.
#pragma once

namespace lintel::viewer::ffmpeg {

// Loads the libraries now, when they are not yet. Any thread.
void load();
// Whether they are loaded. Any thread.
bool loaded();

}  // namespace lintel::viewer::ffmpeg
