#!/usr/bin/env python3
"""Hostile clients against a running realmtap-server on loopback, and how the others fare.

Opens IDLE connections that send nothing and SLOW ones that send a request line and then one
header line every SLOW_GAP seconds (never ending their headers), keeps them open, and meanwhile
sends ordinary requests (GetTime.php, a fresh connection each) from a few threads. Prints one line:

  RESULT idle=N slow=N opened=N probes=N p50_ms=X p99_ms=X errors=N dropped=N last_drop_s=X

`dropped` counts hostile connections the server closed while the run lasted, `last_drop_s` the
longest a dropped one had been open. The hostile connections come from the loopback addresses
127.0.1.1, 127.0.1.2, ... (--per-address each), as from many machines; the probes from
127.0.0.1. Every loop is bounded by --seconds.

With --header-flood N, N threads each send a header block without end (up to --flood-mib MiB)
instead, and the line tells how many bytes the server took before it refused:

  RESULT flood=N flood_mib=M refused=N most_taken_kib=X

  bench/hostile_clients.py --port 8080 --idle 1000 --slow 1000 --seconds 20
"""
import argparse
import selectors
import socket
import threading
import time

PROBE = (b"POST /game/GetTime.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n"
         b"Connection: close\r\n\r\n")


def probe_loop(port, deadline, latencies, errors, lock):
    while time.monotonic() < deadline:
        start = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
                s.sendall(PROBE)
                reply = b""
                while True:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    reply += chunk
            ok = reply.startswith(b"HTTP/1.1 200")
        except OSError:
            ok = False
        elapsed = time.monotonic() - start
        with lock:
            if ok:
                latencies.append(elapsed)
            else:
                errors[0] += 1
        time.sleep(0.01)


def header_flood(args):
    results, lock = [], threading.Lock()

    def flood():
        taken, refused = 0, False
        block = b"a" * 65536
        try:
            with socket.create_connection(("127.0.0.1", args.port), timeout=10) as s:
                s.sendall(b"POST /game/GetTime.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Flood: ")
                while taken < args.flood_mib * 1024 * 1024:
                    s.sendall(block)
                    taken += len(block)
        except OSError:
            refused = True
        with lock:
            results.append((refused, taken))

    threads = [threading.Thread(target=flood) for _ in range(args.header_flood)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("RESULT flood=%d flood_mib=%d refused=%d most_taken_kib=%d" % (
        args.header_flood, args.flood_mib, sum(1 for r, _ in results if r),
        max(t for _, t in results) // 1024))


def percentile(values, p):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--idle", type=int, default=1000)
    parser.add_argument("--slow", type=int, default=1000)
    parser.add_argument("--slow-gap", type=float, default=2.0)
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--probe-threads", type=int, default=4)
    parser.add_argument("--per-address", type=int, default=100)
    parser.add_argument("--header-flood", type=int, default=0)
    parser.add_argument("--flood-mib", type=int, default=128)
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between opening the hostile connections and the probes")
    args = parser.parse_args()
    if args.header_flood:
        header_flood(args)
        return

    selector = selectors.DefaultSelector()
    opened_at = {}
    slow = set()
    opened = 0
    for n in range(args.idle + args.slow):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.1.%d" % (1 + n // args.per_address), 0))
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", args.port))
        selector.register(s, selectors.EVENT_READ)
        opened_at[s] = time.monotonic()
        if n >= args.idle:
            slow.add(s)
        opened += 1
    time.sleep(0.2)
    for s in slow:
        try:
            s.send(b"POST /game/GetTime.php HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        except OSError:
            pass

    start = time.monotonic()
    deadline = start + args.seconds
    latencies, errors, lock = [], [0], threading.Lock()
    time.sleep(args.settle)
    probes = [threading.Thread(target=probe_loop, args=(args.port, deadline, latencies, errors, lock))
              for _ in range(args.probe_threads)]
    for t in probes:
        t.start()

    dropped, last_drop = 0, 0.0
    next_line = time.monotonic() + args.slow_gap
    while time.monotonic() < deadline:
        for key, _ in selector.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if not data:
                dropped += 1
                last_drop = max(last_drop, time.monotonic() - opened_at[s])
                selector.unregister(s)
                slow.discard(s)
                s.close()
        if time.monotonic() >= next_line:
            next_line += args.slow_gap
            for s in list(slow):
                try:
                    s.send(b"X-Slow: a\r\n")
                except OSError:
                    pass
    for t in probes:
        t.join()
    print("RESULT idle=%d slow=%d opened=%d probes=%d p50_ms=%.1f p99_ms=%.1f errors=%d "
          "dropped=%d last_drop_s=%.1f" % (
              args.idle, args.slow, opened, len(latencies), percentile(latencies, 50) * 1000,
              percentile(latencies, 99) * 1000, errors[0], dropped, last_drop))


if __name__ == "__main__":
    main()
