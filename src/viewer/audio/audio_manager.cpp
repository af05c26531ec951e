/*
 * Lets several recorders share one capture source when they ask for the same format. Packets go
 * from the record device through the record stream to the source's pin, which fans them out to
 * each joined recorder, and that recorder passes them to its own output pin. The manager lock
 * covers the source table and the ref and running counts; each source's outputs lock covers its
 * slots. Where both are needed the manager lock is taken first. A source leaves the table when its
 * last start is undone, and is freed when its last recorder is destroyed.
 */
#include "viewer/audio/audio_manager.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "viewer/audio/audio_record.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

struct audio_recorder_source_t {
  pin_t pin;  // first; operations start, stop, write
  // The source owns its device and stream and destroys both in destroy_source.
  pin_t* record_device;
  pin_t* record_stream;
  // Not owned. Slots can have gaps after a pin leaves, so output_count tells how many are filled,
  // not where they end.
  pin_t* outputs[AUDIO_SOURCE_OUTPUTS];
  int output_count;
  int sample_rate, param2, channels, samples_per_buffer, codec_id;
  int table_index;  // -1 once it has left the table
  // Recorders that hold this source, started or not.
  int ref;
  // Starts not yet matched by a stop; the device and stream run while it is above zero.
  int running;
  // Guards the output slots between the capture thread's fan-out and the pins that join and
  // leave; the manager lock is not taken on the capture path.
  pthread_mutex_t outputs_lock;
};

// One per request, with the source behind it possibly shared. It is allocated as one block whose
// address is the pin's.
struct audio_recorder_t {
  pin_t pin;  // first; output_pin is the recorder's output
  audio_recorder_source_t* source;
};

pthread_mutex_t g_manager_lock = PTHREAD_MUTEX_INITIALIZER;
audio_recorder_source_t* g_sources[AUDIO_MANAGER_SOURCES];

// The cast holds only while pin stays the first member; the same goes for recorder_of.
audio_recorder_source_t* source_of(pin_t* pin) { return reinterpret_cast<audio_recorder_source_t*>(pin); }
audio_recorder_t* recorder_of(pin_t* pin) { return reinterpret_cast<audio_recorder_t*>(pin); }

// Takes the manager lock itself, whereas recorder_source_stop expects it to be held already. The
// lock is not recursive, so this must not be called with it held. Only the first start touches the
// device; later ones just raise the count.
int recorder_source_start(pin_t* pin) {
  audio_recorder_source_t* src = source_of(pin);
  pthread_mutex_lock(&g_manager_lock);
  ELOG_I("recorder source start entry");
  if (src->running > 0) {
    ELOG_W("audio recorder is running, not need to start");
    src->running++;
  } else {
    src->running = 1;
    src->record_device->start(src->record_device);
    src->record_stream->start(src->record_stream);
    ELOG_I("recorder source start exit");
  }
  pthread_mutex_unlock(&g_manager_lock);
  return 0;
}

// Needs the manager lock. The slot is cleared only if it still holds this source, since
// audio_manager_init may have emptied it and another source may have moved in. A second call does
// nothing.
void leave_table(audio_recorder_source_t* src) {
  if (src->table_index >= 0 && g_sources[src->table_index] == src) g_sources[src->table_index] = nullptr;
  src->table_index = -1;
}

// Called with the manager lock held.
void recorder_source_stop(pin_t* pin) {
  audio_recorder_source_t* src = source_of(pin);
  ELOG_I("recorder source stop entry");
  if (src->running == 0) {
    ELOG_W("recorder not running, not need stop");
    return;
  }
  if (--src->running == 0) {
    src->record_device->stop(src->record_device);
    src->record_stream->stop(src->record_stream);
    // A later request for the same format then makes a new source instead of joining this stopped
    // one, which lives on until its recorders are destroyed.
    leave_table(src);
  }
  ELOG_I("recorder source stop exit");
}

// Consumes the caller's one reference whatever happens, and so returns 0 in each case. The outputs
// lock is held across the writes: once remove_output has returned, no write to the removed pin is
// still in progress.
int recorder_source_write(pin_t* pin, avpacket_t* packet) {
  audio_recorder_source_t* src = source_of(pin);
  pthread_mutex_lock(&src->outputs_lock);
  int n = src->output_count;
  if (n <= 0) {
    pthread_mutex_unlock(&src->outputs_lock);
    ELOG_W("no ouput");
    ref_pool_free(packet);
    return 0;
  }
  // Each output consumes one reference, so three outputs need two more. They are added before the
  // first write, because that output may release its own at once.
  if (n > 1) ref_pool_addref(packet, n - 1);
  int offered = 0;
  for (int i = 0; i < AUDIO_SOURCE_OUTPUTS && offered < n; ++i) {
    pin_t* out = src->outputs[i];
    if (!out) continue;
    ++offered;
    // A non-zero result means the output did not take its reference, so it is released here.
    if (out->write(out, packet) != 0) {
      ELOG_E("write packet failed");
      ref_pool_free(packet);
    }
  }
  pthread_mutex_unlock(&src->outputs_lock);
  // Gives back the references for which no filled slot was found, so the packet is not leaked if
  // the count and the slots disagree.
  if (offered < n) ref_pool_free2(packet, n - offered);
  return 0;
}

// Also clears up a half-made source, hence the null tests. The caller holds the manager lock and
// has stopped a source that was capturing.
void destroy_source(audio_recorder_source_t* src) {
  leave_table(src);
  if (src->record_stream) src->record_stream->destroy(src->record_stream);
  if (src->record_device) src->record_device->destroy(src->record_device);
  pthread_mutex_destroy(&src->outputs_lock);
  free(src);
}

int create_recorder_source(audio_recorder_source_t** out, int sample_rate, int param2, int channels,
                           int samples_per_buffer, int codec_id, int preprocess) {
  *out = nullptr;
  auto* src = static_cast<audio_recorder_source_t*>(calloc(1, sizeof(audio_recorder_source_t)));
  if (!src) {
    ELOG_E("malloc audio recorder failed");
    return -1;
  }
  // Comes before anything that can fail, because destroy_source destroys this mutex on the error
  // path as well.
  pthread_mutex_init(&src->outputs_lock, nullptr);
  // The zeroed memory would otherwise read as a claim on slot 0.
  src->table_index = -1;
  src->sample_rate = sample_rate;
  src->param2 = param2;
  src->channels = channels;
  src->samples_per_buffer = samples_per_buffer;
  src->codec_id = codec_id;
  ELOG_I("begin to create audio recorder device");
  bool ok = audiorecord_device_create(&src->record_device, sample_rate, param2, channels, samples_per_buffer) == 0;
  if (!ok) ELOG_E("create audio record device failed");
  if (ok) {
    ELOG_I("create audio recorder stream");
    ok = audiorecord_stream_create(&src->record_stream, codec_id, preprocess) == 0;
    if (!ok) ELOG_E("create audio record stream failed");
  }
  if (!ok) {
    ELOG_E("create recorder source failed");
    destroy_source(src);
    return -1;
  }
  src->record_device->set_output(src->record_device, src->record_stream);
  *out = src;
  return 0;
}

// Stores the pointer without taking a lock or ownership.
int recorder_set_output_pin(pin_t* pin, pin_t* output) {
  pin->output_pin = output;
  return 0;
}

// Limits a buffer to ten times the sample rate: at 8000 Hz, 80000 passes and 80001 does not.
bool valid_params(int sample_rate, int channels, int samples_per_buffer) {
  return sample_rate > 0 && channels > 0 && samples_per_buffer > 0 && samples_per_buffer <= sample_rate * 10;
}

}  // namespace

// Empties the slots without destroying what they held; such a source is still freed through its
// recorders.
int audio_manager_init(void) {
  pthread_mutex_lock(&g_manager_lock);
  memset(g_sources, 0, sizeof g_sources);
  pthread_mutex_unlock(&g_manager_lock);
  return 0;
}

int audiomanager_create_recorder(pin_t** out, int sample_rate, int param2, int channels, int samples_per_buffer,
                                 av_codec_id codec_id, int preprocess) {
  if (!out) return -1;
  *out = nullptr;
  if (!valid_params(sample_rate, channels, samples_per_buffer)) {
    ELOG_E("create audio recorder failed");
    return -1;
  }
  pthread_mutex_lock(&g_manager_lock);
  int empty = -1;
  audio_recorder_source_t* src = nullptr;
  // Scans the whole table, noting a free slot and a match on the way. A match can be joined even
  // when the table is full.
  for (int i = 0; i < AUDIO_MANAGER_SOURCES; ++i) {
    audio_recorder_source_t* s = g_sources[i];
    if (!s) {
      empty = i;
      continue;
    }
    // The preprocess argument is not compared, so a recorder that joins gets the setting the
    // source was made with.
    if (s->sample_rate == sample_rate && s->param2 == param2 && s->channels == channels &&
        s->samples_per_buffer == samples_per_buffer && s->codec_id == codec_id)
      src = s;
  }
  bool made = false;
  if (src) {
    ELOG_I("there already has a same record source");
  } else if (empty < 0) {
    ELOG_E("to much audio recorders");
    pthread_mutex_unlock(&g_manager_lock);
    return -1;
  } else {
    if (create_recorder_source(&src, sample_rate, param2, channels, samples_per_buffer, codec_id, preprocess) != 0) {
      ELOG_E("create audio recorder failed");
      pthread_mutex_unlock(&g_manager_lock);
      return -1;
    }
    made = true;
    g_sources[empty] = src;
    src->table_index = empty;
    src->pin.start = recorder_source_start;
    src->pin.stop = recorder_source_stop;
    src->pin.write = recorder_source_write;
    // Closes the chain: what the stream produces now arrives in recorder_source_write.
    src->record_stream->set_output(src->record_stream, &src->pin);
  }
  // Counted before the steps that can fail, so the error branch undoes it the same way for a new
  // and a shared source.
  src->ref++;
  auto* rec = static_cast<audio_recorder_t*>(calloc(1, sizeof(audio_recorder_t)));
  int slot = -1;
  if (!rec) {
    ELOG_E("malloc audio recorder failed");
  } else {
    pthread_mutex_lock(&src->outputs_lock);
    for (int i = 0; i < AUDIO_SOURCE_OUTPUTS && slot < 0; ++i)
      if (!src->outputs[i]) slot = i;
    if (slot >= 0) {
      src->outputs[slot] = &rec->pin;
      src->output_count++;
    }
    pthread_mutex_unlock(&src->outputs_lock);
    if (slot < 0) ELOG_E("the recorder source's output is full");
  }
  if (slot < 0) {
    // Nothing was handed out: the source's count goes back, and a source made for this
    // request alone goes too.
    free(rec);
    if (--src->ref == 0 && made) destroy_source(src);
    pthread_mutex_unlock(&g_manager_lock);
    return -1;
  }
  rec->source = src;
  rec->pin.write = recorder_write;
  rec->pin.destroy = recorder_destroy;
  rec->pin.set_output = recorder_set_output_pin;
  rec->pin.start = recorder_start;
  rec->pin.stop = recorder_stop;
  pthread_mutex_unlock(&g_manager_lock);
  *out = &rec->pin;
  return 0;
}

// Calls the source without the manager lock, which the source's start takes itself.
int recorder_start(pin_t* pin) {
  ELOG_I("recorder start entry");
  audio_recorder_source_t* src = recorder_of(pin)->source;
  src->pin.start(&src->pin);
  ELOG_I("recorder start exit");
  return 0;
}

namespace {
// Takes the pin out of its source's outputs; false when it was not there.
bool remove_output(audio_recorder_source_t* src, pin_t* pin) {
  // The emptied slot stays as a gap that a later recorder can fill.
  bool removed = false;
  pthread_mutex_lock(&src->outputs_lock);
  for (auto& out : src->outputs) {
    if (out == pin) {
      out = nullptr;
      src->output_count--;
      removed = true;
    }
  }
  pthread_mutex_unlock(&src->outputs_lock);
  return removed;
}
}  // namespace

// Leaves the outputs first, so no more packets reach this pin while other recorders keep theirs.
// The outputs lock is released again before the source stops: the capture thread can finish a
// packet in flight even if the device's stop waits for it.
void recorder_stop(pin_t* pin) {
  audio_recorder_source_t* src = recorder_of(pin)->source;
  pthread_mutex_lock(&g_manager_lock);
  ELOG_I("recorder stop entry");
  if (remove_output(src, pin)) ELOG_I("remove recorder");
  pin_set_state(pin, PIN_STATE_STOPPED);
  src->pin.stop(&src->pin);
  ELOG_I("recorder stop exit");
  pthread_mutex_unlock(&g_manager_lock);
}

// Consumes the packet in each case. With no output pin set it is dropped, and the 0 returned keeps
// the source from releasing the same reference twice.
int recorder_write(pin_t* pin, avpacket_t* packet) {
  pin_t* out = pin->output_pin;
  if (!out || !out->write || out->write(out, packet) != 0) {
    ELOG_E("write packet failed");
    ref_pool_free(packet);
  }
  return 0;
}

void recorder_destroy(pin_t* pin) {
  if (!pin) return;
  audio_recorder_source_t* src = recorder_of(pin)->source;
  pthread_mutex_lock(&g_manager_lock);
  ELOG_I("recorder_destroy entry");
  // A pin destroyed without a stop still leaves its source's outputs first.
  remove_output(src, pin);
  if (src->ref <= 0) {
    ELOG_F("abort: %s", "invalid ref");
  } else if (--src->ref == 0) {
    // Its last pin is going: a source still capturing stops before it is freed.
    if (src->running > 0) {
      // Stops the device directly because running may be above 1, when a single
      // recorder_source_stop would only lower the count.
      src->record_device->stop(src->record_device);
      src->record_stream->stop(src->record_stream);
    }
    destroy_source(src);
  }
  free(pin);
  ELOG_I("recorder_destroy done");
  pthread_mutex_unlock(&g_manager_lock);
}

// The returned pin is borrowed and is valid only as long as the source has a recorder.
pin_t* recorder_source_of(pin_t* recorder) { return recorder ? &recorder_of(recorder)->source->pin : nullptr; }
pin_t* recorder_source_device(pin_t* source) { return source ? source_of(source)->record_device : nullptr; }

// Counts filled slots, so a source that was stopped is not included even while recorders still
// hold it.
int audio_manager_source_count(void) {
  pthread_mutex_lock(&g_manager_lock);
  int n = 0;
  for (auto* s : g_sources) n += s ? 1 : 0;
  pthread_mutex_unlock(&g_manager_lock);
  return n;
}

int recorder_source_outputs(pin_t* source) {
  audio_recorder_source_t* src = source_of(source);
  pthread_mutex_lock(&src->outputs_lock);
  int n = src->output_count;
  pthread_mutex_unlock(&src->outputs_lock);
  return n;
}

// Gives the number of outstanding starts, not a yes or no: two started recorders on one source
// give 2.
int recorder_source_running(pin_t* source) {
  pthread_mutex_lock(&g_manager_lock);
  int n = source_of(source)->running;
  pthread_mutex_unlock(&g_manager_lock);
  return n;
}
