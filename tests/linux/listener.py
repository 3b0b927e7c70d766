"""A listener on 127.0.0.1 for the tests that keep movies off the network:
it logs every connection it accepts, one JSON line each ({"time", "peer",
"head": the first line of what came, if any}), and answers what looks like
an HTTP request with a short text of variables, so that a load that got
through would show in the movie too.

    listener.py <log file> <port>

It writes <log file>.ready once it listens, and runs until it is ended."""

import json
import socket
import sys
import threading
import time

BODY = b"&leak=network&"


def serve(connection, peer, log, lock):
    head = b""
    try:
        connection.settimeout(2)
        while b"\r\n" not in head and len(head) < 65536:
            chunk = connection.recv(4096)
            if not chunk:
                break
            head += chunk
    except OSError:
        pass
    with lock:
        with open(log, "a", encoding="utf-8") as f:
            f.write(json.dumps({"time": time.time(), "peer": "%s:%d" % peer,
                                "head": head.split(b"\r\n", 1)[0].decode("latin-1")}) + "\n")
    try:
        if head.startswith((b"GET ", b"POST ", b"HEAD ")):
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                               b"Content-Length: %d\r\n\r\n" % len(BODY) + BODY)
    except OSError:
        pass
    connection.close()


def main():
    log, port = sys.argv[1], int(sys.argv[2])
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(64)
    open(log, "a").close()
    with open(log + ".ready", "w") as f:
        f.write("ready\n")
    lock = threading.Lock()
    while True:
        connection, peer = server.accept()
        threading.Thread(target=serve, args=(connection, peer, log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
