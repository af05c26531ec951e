// The engine's timer service: a min-heap of entries ordered by due time, served by its own
// thread. Callbacks run one at a time on that thread, with the heap unlocked, in due order;
// they may schedule and cancel entries (an entry re-arms itself from its own callback).
//
// Time is the monotonic clock (never the wall clock). A heap may be given another clock (a
// virtual one in tests): its thread then sleeps until timer_heap_clock_changed() wakes it.
#pragma once

#include <pthread.h>
#include <stdint.h>
#include <time.h>

// A duration or an absolute time on the heap's clock.
typedef struct time_val_t {
  int64_t sec;
  int64_t msec;
} time_val_t;

typedef struct timer_heap_t timer_heap_t;
typedef struct timer_entry_t timer_entry_t;
typedef void (*timer_heap_callback)(timer_heap_t* heap, timer_entry_t* entry);

// Owned by its user (a member of the user's object); the heap only refers to it while it is
// scheduled. Schedule an entry only when it is idle: from its own callback (it has left the
// heap by then) or after cancelling it.
struct timer_entry_t {
  void* user_data;
  int id;  // the user's marker: users set 1 when arming; cancel stores the given id (0)
  timer_heap_callback cb;
  int slot_id;      // index in the heap's id table while scheduled, -1 when idle
  time_val_t due;   // absolute due time
};

// A clock for a heap: now() gives the current time. NULL `now` means the monotonic clock.
typedef struct timer_clock_t {
  void (*now)(void* user, time_val_t* out);
  void* user;
} timer_clock_t;

// The process's heap (created by timer_heap_init, used when a heap argument is NULL).
extern timer_heap_t* m_timer_heap;

// Creates the global heap (room for 1000 entries) and starts its thread; 0, or -1.
int timer_heap_init(void);
// The same with another clock (tests run time-outs in virtual time).
int timer_heap_init_with_clock(const timer_clock_t* clock);
// Destroys the global heap, if there is one.
void timer_heap_fini(void);

// A heap of its own (for tests and tools). With `start_thread` 0 nothing runs the entries:
// the caller drives it with timer_heap_poll.
int timer_heap_create(int capacity, const timer_clock_t* clock, int start_thread, timer_heap_t** out);
// Stops and joins the thread and frees the heap. Entries still scheduled are forgotten.
void timer_heap_destroy(timer_heap_t* heap);

void timer_entry_init(timer_entry_t* entry, int id, void* user_data, timer_heap_callback cb);
// Due at now + delay. 0, or -1 when the heap is stopping (or the entry is already in the
// heap: refused with a FATL line). `heap` NULL: the global heap.
int timer_heap_schedule(timer_heap_t* heap, timer_entry_t* entry, const time_val_t* delay);
// 1 when the entry was scheduled and has been removed, 0 when it was not scheduled (it may
// be running right now). Either way `id` is stored in the entry's id. A cancelled entry's
// callback is not called.
int timer_heap_cancel(timer_heap_t* heap, timer_entry_t* entry, int id);
// Waits while `entry`'s callback is running on the heap's thread (returns at once on that
// thread). Owners call it after cancelling and before freeing the entry's object.
void timer_heap_wait_callback(timer_heap_t* heap, timer_entry_t* entry);
// Wakes the heap's thread to read its clock again (after a virtual clock moved).
void timer_heap_clock_changed(timer_heap_t* heap);

// One pass of the timer thread: runs the due entries (at most 64) and gives the time to the
// next entry in `next` (3600000 s when empty). Returns the number of callbacks run.
int timer_heap_poll(timer_heap_t* heap, time_val_t* next);
// Scheduled entries and the size of the id table (for tests).
int timer_heap_count(timer_heap_t* heap);
int timer_heap_capacity(timer_heap_t* heap);
// True on the heap's own thread.
int timer_heap_on_thread(timer_heap_t* heap);

// Normalises milliseconds into [0, 1000) with the seconds' sign rules of the engine.
void time_val_normalize(time_val_t* t);
// The current time of the monotonic clock.
void time_val_now(time_val_t* out);

// Where the timer thread sleeps to after a pass, from a fresh clock reading (seconds `s`,
// microseconds `us`) and the time to the next entry: about half of it, so the thread wakes
// again and again and runs the entry on the wake-up at which it has fallen due. Returns 1
// with `deadline` filled (the thread wakes then, or earlier when woken), 0 when it must not
// sleep (less than 2 ms left: it yields and polls again).
int timer_heap_sleep_deadline(int64_t s, int64_t us, const time_val_t* wait, struct timespec* deadline);
