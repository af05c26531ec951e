/*
 * Keeps entries in a binary min-heap by due time and runs their callbacks from a polling loop.
 * Scheduling computes an absolute due time, takes an id and sifts the entry into place; the id
 * table maps an entry back to its heap position, so cancelling needs no search. The timer thread
 * alternates between a poll, which removes due entries and calls them unlocked, and a sleep
 * towards the next due time. One mutex guards the heap, the id table and the flags that pass
 * between threads. An owner cancels an entry, waits for its callback, and only then frees it.
 */
#include "viewer/utils/timer.h"

#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>

#include "viewer/utils/log.h"

timer_heap_t* m_timer_heap = nullptr;

struct timer_heap_t {
  pthread_t thread;
  int has_thread;
  pthread_mutex_t mutex;
  pthread_cond_t cond;  // wakes the thread: schedule, clock change, destroy
  pthread_cond_t idle;  // a callback has returned
  int stop;
  int capacity;  // size of `heap` and `timer_ids`
  int count;     // scheduled entries
  int max_entries_per_poll;
  timer_entry_t** heap;
  // The sign gives the meaning: for an id in use, the entry's position in `heap` (0 or more); for
  // a free id, the negated next free id. A new table reads -1, -2, -3 and so on, so taking id 1
  // moves `free_head` to 2. Id 0 is never handed out, because a link to it would be 0 and look
  // like a position.
  int* timer_ids;
  int free_head;
  timer_clock_t clock;  // now == NULL: the monotonic clock
  int kicked;           // woken since the last pass began
  // Holds a single entry, so a heap must have only one poller at a time.
  timer_entry_t* running;
};

namespace {

constexpr int kDefaultCapacity = 1000;
constexpr int kMaxPerPoll = 64;
// Has to be positive: a thread on a virtual clock sleeps only when the wait is above zero. The
// monotonic thread sleeps about half of it, unless a kick comes first.
constexpr int64_t kEmptyWaitSec = 3600000;

timer_heap_t* heap_or_global(timer_heap_t* heap) { return heap ? heap : m_timer_heap; }

// Runs with the heap's mutex held, so a custom now() must not call back into the heap.
void read_clock(timer_heap_t* ht, time_val_t* now) {
  if (ht->clock.now)
    ht->clock.now(ht->clock.user, now);
  else
    time_val_now(now);
  time_val_normalize(now);
}

// Compares seconds first, so both values must be normalised: 1 s 1500 ms would wrongly sort before
// 2 s 0 ms.
bool earlier(const time_val_t& a, const time_val_t& b) { return a.sec < b.sec || (a.sec == b.sec && a.msec < b.msec); }
bool earlier_or_equal(const time_val_t& a, const time_val_t& b) { return !earlier(b, a); }

// Writes the heap slot and the id table together; moving an entry any other way would leave its id
// pointing at the wrong position.
void place(timer_heap_t* ht, int index, timer_entry_t* entry) {
  ht->heap[index] = entry;
  ht->timer_ids[entry->slot_id] = index;
}

// Moves later parents down into the gap and writes `entry` once at the end. An equal due time
// stops the climb, so a new entry does not pass a parent due at the same moment.
void sift_up(timer_heap_t* ht, int index, timer_entry_t* entry) {
  while (index > 0) {
    int parent = (index - 1) / 2;
    if (earlier_or_equal(ht->heap[parent]->due, entry->due)) break;
    place(ht, index, ht->heap[parent]);
    index = parent;
  }
  place(ht, index, entry);
}

// Reads `count` as the heap's end, so a removal must lower it before calling this.
void sift_down(timer_heap_t* ht, int index, timer_entry_t* entry) {
  for (;;) {
    int child = 2 * index + 1;
    if (child >= ht->count) break;
    if (child + 1 < ht->count && earlier(ht->heap[child + 1]->due, ht->heap[child]->due)) ++child;
    if (earlier_or_equal(entry->due, ht->heap[child]->due)) break;
    place(ht, index, ht->heap[child]);
    index = child;
  }
  place(ht, index, entry);
}

int take_id(timer_heap_t* ht) {
  int id = ht->free_head;
  ht->free_head = -ht->timer_ids[id];
  return id;
}

void give_id(timer_heap_t* ht, int id) {
  ht->timer_ids[id] = -ht->free_head;
  ht->free_head = id;
}

void remove_at(timer_heap_t* ht, int index) {
  timer_entry_t* entry = ht->heap[index];
  give_id(ht, entry->slot_id);
  --ht->count;
  entry->slot_id = -1;
  // The last entry fills the gap. It may come from another branch and be due before the gap's
  // parent, so it can have to move up as well as down.
  if (index != ht->count) {
    timer_entry_t* moved = ht->heap[ht->count];
    if (index > 0 && earlier(moved->due, ht->heap[(index - 1) / 2]->due))
      sift_up(ht, index, moved);
    else
      sift_down(ht, index, moved);
  }
  ht->heap[ht->count] = nullptr;
}

// Allocates both arrays before touching the heap, so a failure leaves the old state usable.
bool grow(timer_heap_t* ht) {
  int size = ht->capacity * 2;
  timer_entry_t** heap = static_cast<timer_entry_t**>(calloc(static_cast<size_t>(size), sizeof(timer_entry_t*)));
  int* ids = static_cast<int*>(calloc(static_cast<size_t>(size), sizeof(int)));
  if (!heap || !ids) {
    free(heap);
    free(ids);
    return false;
  }
  memcpy(heap, ht->heap, static_cast<size_t>(ht->capacity) * sizeof(timer_entry_t*));
  memcpy(ids, ht->timer_ids, static_cast<size_t>(ht->capacity) * sizeof(int));
  // The old chain of free ids ends with a link to the old capacity, which is now the first new id,
  // so the two chains join without further work.
  for (int i = ht->capacity; i < size; ++i) ids[i] = -(i + 1);
  free(ht->heap);
  free(ht->timer_ids);
  ht->heap = heap;
  ht->timer_ids = ids;
  ht->capacity = size;
  return true;
}

// Believes `slot_id` only if the heap position it leads to points back at this entry.
bool scheduled(timer_heap_t* ht, timer_entry_t* entry) {
  int slot = entry->slot_id;
  if (slot <= 0 || slot >= ht->capacity) return false;
  int index = ht->timer_ids[slot];
  return index >= 0 && index < ht->count && ht->heap[index] == entry;
}

// The unlocked removal step behind timer_heap_cancel.
int cancel(timer_heap_t* ht, timer_entry_t* entry, int flag) {
  (void)flag;
  int timer_node_slot = entry->slot_id;
  if (timer_node_slot < 0 || timer_node_slot >= ht->capacity) return 0;
  // A free id holds a negative link, which the range check below rejects.
  int index = ht->timer_ids[timer_node_slot];
  if (index < 0 || index >= ht->count) return 0;
  if (!ENGINE_ASSERT_AS(entry == ht->heap[index], "entry == ht->heap[timer_node_slot]")) return 0;
  ELOG_I("cancel timer: remove node\n");
  remove_at(ht, index);
  return 1;
}

// A signal without a waiter is lost, so the flag records it too. The timer thread tests the flag
// under the mutex before sleeping, which covers a schedule that lands between its poll and its
// wait.
void kick_locked(timer_heap_t* ht) {
  ht->kicked = 1;
  pthread_cond_signal(&ht->cond);
}

void* timer_thread(void* arg) {
  timer_heap_t* ht = static_cast<timer_heap_t*>(arg);
  for (;;) {
    time_val_t wait;
    timer_heap_poll(ht, &wait);
    pthread_mutex_lock(&ht->mutex);
    if (ht->stop) {
      pthread_mutex_unlock(&ht->mutex);
      break;
    }
    bool sleep = false;
    struct timespec deadline = {};
    if (ht->clock.now) {
      // Virtual time: nothing but a wake-up moves it, so sleep until one comes.
      sleep = wait.sec > 0 || wait.msec > 0;
      while (sleep && !ht->kicked && !ht->stop) pthread_cond_wait(&ht->cond, &ht->mutex);
    } else {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The clock is read again here because the poll's reading has aged. The wait loops absorb
      // spurious wake-ups; a time-out or a kick leads back to the next poll.
      sleep = timer_heap_sleep_deadline(now.tv_sec, now.tv_nsec / 1000, &wait, &deadline);
      while (sleep && !ht->kicked && !ht->stop) {
        if (pthread_cond_timedwait(&ht->cond, &ht->mutex, &deadline) == ETIMEDOUT) break;
      }
    }
    pthread_mutex_unlock(&ht->mutex);
    if (!sleep) sched_yield();
  }
  return nullptr;
}

}  // namespace

// Brings milliseconds within -999 to 999 and gives both fields the same sign. 5 s -300 ms becomes
// 4 s 700 ms, and -2 s 300 ms becomes -1 s -700 ms; 0 s -300 ms stays as it is.
void time_val_normalize(time_val_t* t) {
  if (t->msec >= 1000) {
    t->sec += t->msec / 1000;
    t->msec %= 1000;
  } else {
    while (t->msec <= -1000) {
      t->sec -= 1;
      t->msec += 1000;
    }
  }
  if (t->sec > 0 && t->msec < 0) {
    t->sec -= 1;
    t->msec += 1000;
  } else if (t->sec < 0 && t->msec > 0) {
    t->sec += 1;
    t->msec -= 1000;
  }
}

void time_val_now(time_val_t* out) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  out->sec = ts.tv_sec;
  out->msec = ts.tv_nsec / 1000000;
}

int timer_heap_sleep_deadline(int64_t s, int64_t us, const time_val_t* wait, struct timespec* deadline) {
  int64_t t = wait->sec;
  int64_t m = wait->msec;
  int64_t add_ms;
  // Dropping the fraction of the current second keeps the wake-up early: at 100.9 s with 5 s left,
  // the deadline is 102.0 s. Half of 2 or more is at least 1, so the deadline still lies ahead.
  if (t >= 2) {
    deadline->tv_sec = static_cast<time_t>(s + t / 2);
    deadline->tv_nsec = 0;
    return 1;
  }
  if (t == 1)
    add_ms = 500;
  else if (t == 0 && m >= 2)
    add_ms = m / 2;
  else
    return 0;
  // Carries into the seconds: 700000 us with 900 ms left adds 450 ms, giving 1150000 us, so the
  // deadline is `s` + 1 and 150000000 ns.
  int64_t total_us = us + add_ms * 1000;
  deadline->tv_sec = static_cast<time_t>(s + total_us / 1000000);
  deadline->tv_nsec = static_cast<long>((total_us % 1000000) * 1000);
  return 1;
}

int timer_heap_create(int capacity, const timer_clock_t* clock, int start_thread, timer_heap_t** out) {
  if (!ENGINE_ASSERT(out != NULL && capacity > 0)) return -1;
  *out = nullptr;
  timer_heap_t* ht = static_cast<timer_heap_t*>(calloc(1, sizeof(timer_heap_t)));
  if (!ht) return -1;
  // Two spare slots, matching the growth test in timer_heap_schedule: a capacity of 1000 gives
  // 1002 slots, and the table doubles when the 1001st entry arrives. At least one id thus stays
  // free, which keeps the chain's tail intact for grow().
  ht->capacity = capacity + 2;
  ht->heap = static_cast<timer_entry_t**>(calloc(static_cast<size_t>(ht->capacity), sizeof(timer_entry_t*)));
  ht->timer_ids = static_cast<int*>(calloc(static_cast<size_t>(ht->capacity), sizeof(int)));
  if (!ht->heap || !ht->timer_ids) {
    free(ht->heap);
    free(ht->timer_ids);
    free(ht);
    return -1;
  }
  for (int i = 0; i < ht->capacity; ++i) ht->timer_ids[i] = -(i + 1);
  ht->free_head = 1;
  ht->max_entries_per_poll = kMaxPerPoll;
  if (clock) ht->clock = *clock;
  pthread_mutex_init(&ht->mutex, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // The thread's deadlines are monotonic times, while a condition variable measures against the
  // wall clock by default.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&ht->cond, &attr);
  pthread_condattr_destroy(&attr);
  pthread_cond_init(&ht->idle, nullptr);
  if (start_thread) {
    if (pthread_create(&ht->thread, nullptr, timer_thread, ht) != 0) {
      pthread_mutex_destroy(&ht->mutex);
      pthread_cond_destroy(&ht->cond);
      pthread_cond_destroy(&ht->idle);
      free(ht->heap);
      free(ht->timer_ids);
      free(ht);
      return -1;
    }
    ht->has_thread = 1;
  }
  *out = ht;
  return 0;
}

// Waits for a callback in progress, but starts no further ones. It joins the timer thread, so it
// must not be called from a callback on that thread.
void timer_heap_destroy(timer_heap_t* ht) {
  if (!ht) return;
  pthread_mutex_lock(&ht->mutex);
  ht->stop = 1;
  kick_locked(ht);
  pthread_mutex_unlock(&ht->mutex);
  if (ht->has_thread) pthread_join(ht->thread, nullptr);
  pthread_mutex_destroy(&ht->mutex);
  pthread_cond_destroy(&ht->cond);
  pthread_cond_destroy(&ht->idle);
  free(ht->heap);
  free(ht->timer_ids);
  ELOG_I("freed timer_ids");
  free(ht);
}

int timer_heap_init(void) { return timer_heap_init_with_clock(nullptr); }

int timer_heap_init_with_clock(const timer_clock_t* clock) {
  ENGINE_ASSERT(m_timer_heap == NULL);
  timer_heap_t* ht = nullptr;
  if (timer_heap_create(kDefaultCapacity, clock, 1, &ht) != 0) return -1;
  m_timer_heap = ht;
  return 0;
}

void timer_heap_fini(void) {
  if (!m_timer_heap) return;
  timer_heap_t* ht = m_timer_heap;
  // The global pointer stays set until the thread has ended, because a callback still running may
  // pass NULL and mean this heap.
  timer_heap_destroy(ht);
  m_timer_heap = nullptr;
}

// Needed before the first schedule or cancel, and not allowed on a scheduled entry: resetting
// `slot_id` would make the entry look idle while the heap still points at it.
void timer_entry_init(timer_entry_t* entry, int id, void* user_data, timer_heap_callback cb) {
  entry->user_data = user_data;
  entry->id = id;
  entry->cb = cb;
  entry->slot_id = -1;
  entry->due.sec = 0;
  entry->due.msec = 0;
}

int timer_heap_schedule(timer_heap_t* heap, timer_entry_t* entry, const time_val_t* delay) {
  timer_heap_t* ht = heap_or_global(heap);
  if (!ENGINE_ASSERT(ht != NULL && entry != NULL)) return -1;
  pthread_mutex_lock(&ht->mutex);
  if (ht->stop) {
    pthread_mutex_unlock(&ht->mutex);
    return -1;
  }
  // Scheduling an entry that is in the heap would corrupt it: refuse.
  if (!ENGINE_ASSERT_AS(!scheduled(ht, entry), "entry is not scheduled") ||
      (ht->count + 2 >= ht->capacity && !grow(ht))) {
    pthread_mutex_unlock(&ht->mutex);
    return -1;
  }
  time_val_t now;
  read_clock(ht, &now);
  // No delay means due now. The sum may overflow its milliseconds: 9 s 700 ms plus 500 ms gives 9
  // s 1200 ms, normalised to 10 s 200 ms before any comparison.
  entry->due.sec = now.sec + (delay ? delay->sec : 0);
  entry->due.msec = now.msec + (delay ? delay->msec : 0);
  time_val_normalize(&entry->due);
  entry->slot_id = take_id(ht);
  sift_up(ht, ht->count, entry);
  ++ht->count;
  kick_locked(ht);
  pthread_mutex_unlock(&ht->mutex);
  return 0;
}

int timer_heap_cancel(timer_heap_t* heap, timer_entry_t* entry, int id) {
  timer_heap_t* ht = heap_or_global(heap);
  if (!ENGINE_ASSERT(ht != NULL && entry != NULL)) return 0;
  pthread_mutex_lock(&ht->mutex);
  int r = cancel(ht, entry, 1);
  entry->id = id;
  pthread_mutex_unlock(&ht->mutex);
  return r;
}

void timer_heap_wait_callback(timer_heap_t* heap, timer_entry_t* entry) {
  timer_heap_t* ht = heap_or_global(heap);
  // On the timer thread the wait could not end, since the callback being waited for is the caller
  // itself.
  if (!ht || timer_heap_on_thread(ht)) return;
  pthread_mutex_lock(&ht->mutex);
  while (ht->running == entry) pthread_cond_wait(&ht->idle, &ht->mutex);
  pthread_mutex_unlock(&ht->mutex);
}

void timer_heap_clock_changed(timer_heap_t* heap) {
  timer_heap_t* ht = heap_or_global(heap);
  if (!ht) return;
  pthread_mutex_lock(&ht->mutex);
  kick_locked(ht);
  pthread_mutex_unlock(&ht->mutex);
}

int timer_heap_poll(timer_heap_t* ht, time_val_t* next) {
  if (!ENGINE_ASSERT(ht != NULL)) return 0;
  pthread_mutex_lock(&ht->mutex);
  // Cleared before the clock is read, so a clock change or schedule after this point sets it again
  // and forces another pass.
  ht->kicked = 0;
  time_val_t now;
  read_clock(ht, &now);
  int ran = 0;
  // `now` stays fixed for the pass. The limit ends it even when a callback keeps re-arming itself
  // without delay.
  while (ht->count > 0 && earlier_or_equal(ht->heap[0]->due, now) && ran < ht->max_entries_per_poll && !ht->stop) {
    timer_entry_t* entry = ht->heap[0];
    // Removal resets `slot_id`, so the callback can schedule the entry again. `running` is set
    // under the same lock, so other threads see the entry as either scheduled or running, with no
    // gap.
    remove_at(ht, 0);
    ht->running = entry;
    pthread_mutex_unlock(&ht->mutex);
    if (entry->cb) entry->cb(ht, entry);
    pthread_mutex_lock(&ht->mutex);
    ht->running = nullptr;
    // Broadcast, because several threads may be waiting; the entry is not dereferenced after its
    // callback, which may have freed it.
    pthread_cond_broadcast(&ht->idle);
    ++ran;
  }
  if (next) {
    if (ht->count == 0) {
      next->sec = kEmptyWaitSec;
      next->msec = 0;
    } else {
      // Callbacks take time, so the remaining wait is measured from a fresh reading.
      if (ran > 0) read_clock(ht, &now);
      next->sec = ht->heap[0]->due.sec - now.sec;
      next->msec = ht->heap[0]->due.msec - now.msec;
      time_val_normalize(next);
      // Entries left over by the limit are already overdue; they give a wait of zero, not a
      // negative one.
      if (next->sec < 0 || (next->sec == 0 && next->msec < 0)) {
        next->sec = 0;
        next->msec = 0;
      }
    }
  }
  pthread_mutex_unlock(&ht->mutex);
  return ran;
}

int timer_heap_count(timer_heap_t* ht) {
  if (!ht) return 0;
  pthread_mutex_lock(&ht->mutex);
  int n = ht->count;
  pthread_mutex_unlock(&ht->mutex);
  return n;
}

int timer_heap_capacity(timer_heap_t* ht) {
  if (!ht) return 0;
  pthread_mutex_lock(&ht->mutex);
  int n = ht->capacity;
  pthread_mutex_unlock(&ht->mutex);
  return n;
}

// Gives 0 on a heap without a thread, even inside a callback run by the caller's own poll.
int timer_heap_on_thread(timer_heap_t* ht) { return ht && ht->has_thread && pthread_equal(pthread_self(), ht->thread); }
