"""One selector loop with timers: every socket of every camera is served here."""

import heapq
import itertools
import selectors
import sys
import time
import traceback

READ = selectors.EVENT_READ
WRITE = selectors.EVENT_WRITE


class Timer:
    def __init__(self, when, callback):
        self.when = when
        self.callback = callback
        self.cancelled = False

    def cancel(self):
        self.cancelled = True


class EventLoop:
    """Handlers have on_readable() and, when they ask for WRITE, on_writable()."""

    def __init__(self):
        self._selector = selectors.DefaultSelector()
        self._timers = []
        self._order = itertools.count()
        self._running = False

    def watch(self, sock, handler, events=READ):
        try:
            self._selector.modify(sock, events, handler)
        except KeyError:
            self._selector.register(sock, events, handler)

    def unwatch(self, sock):
        try:
            self._selector.unregister(sock)
        except (KeyError, ValueError):
            pass

    def call_later(self, delay, callback):
        timer = Timer(time.monotonic() + delay, callback)
        heapq.heappush(self._timers, (timer.when, next(self._order), timer))
        return timer

    def stop(self):
        self._running = False

    def run(self):
        self._running = True
        while self._running:
            for key, mask in self._selector.select(self._next_timeout()):
                if mask & READ:
                    self._dispatch(key.data.on_readable)
                if mask & WRITE and self._still_watching(key.fileobj, key.data):
                    self._dispatch(key.data.on_writable)
            self._run_due_timers()

    def _still_watching(self, sock, handler):
        try:
            return self._selector.get_key(sock).data is handler
        except (KeyError, ValueError):
            return False

    def _next_timeout(self):
        while self._timers and self._timers[0][2].cancelled:
            heapq.heappop(self._timers)
        if not self._timers:
            return 1.0
        return min(1.0, max(0.0, self._timers[0][0] - time.monotonic()))

    def _run_due_timers(self):
        now = time.monotonic()
        while self._timers and self._timers[0][0] <= now:
            _, _, timer = heapq.heappop(self._timers)
            if not timer.cancelled:
                self._dispatch(timer.callback)

    @staticmethod
    def _dispatch(callback):
        # One camera's fault must not stop the others: report it and go on.
        try:
            callback()
        except Exception:  # noqa: BLE001 - reported, and the loop serves the rest
            traceback.print_exc(file=sys.stderr)
