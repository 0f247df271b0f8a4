#!/usr/bin/env python3
"""A proxy on 127.0.0.1 that loses the server's answer to every second PUT.

    drop_proxy.py PORT_FILE UPSTREAM_PORT

It passes each request to the server on 127.0.0.1:UPSTREAM_PORT and its
answer back, except that for every second PUT it reads the server's answer
(so the file is stored) and then closes the connection to the client
without a byte of it, and adds a line to PORT_FILE.dropped. It writes its
own port to PORT_FILE once it listens,
and ends when its parent (the test) ends or on SIGTERM."""
import socket
import sys
import threading

import scripted_peer

lock = threading.Lock()
puts = 0


def read_head(f):
    lines = []
    while True:
        line = f.readline()
        if not line:
            return None
        if line in (b"\r\n", b"\n"):
            return lines
        lines.append(line)


def length_of(head):
    for line in head[1:]:
        name, _, value = line.decode("latin-1").partition(":")
        if name.strip().lower() == "content-length":
            return int(value.strip())
    return 0


def serve(client, upstream_port):
    global puts
    up = socket.create_connection(("127.0.0.1", upstream_port))
    cf = client.makefile("rb")
    uf = up.makefile("rb")
    try:
        while True:
            head = read_head(cf)
            if not head:
                return
            body = cf.read(length_of(head))
            method = head[0].split(b" ")[0]
            up.sendall(b"".join(head) + b"\r\n" + body)
            answer = read_head(uf)
            # An interim answer (100 Continue) goes on as it is.
            while answer is not None and answer[0].split(b" ")[1].startswith(b"1"):
                client.sendall(b"".join(answer) + b"\r\n")
                answer = read_head(uf)
            if answer is None:
                return
            no_body = method == b"HEAD" or answer[0].split(b" ")[1] in (b"204", b"304")
            answer_body = b"" if no_body else uf.read(length_of(answer))
            if method == b"PUT":
                with lock:
                    puts += 1
                    drop = puts % 2 == 0
                if drop:
                    with open(dropped_file, "a") as f:
                        f.write("dropped\n")
                    return
            client.sendall(b"".join(answer) + b"\r\n" + answer_body)
    except OSError:
        return
    finally:
        # shutdown, not only close: the file objects would keep the
        # connection open.
        for s in (client, up):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


def main():
    global dropped_file
    port_file, upstream_port = sys.argv[1], int(sys.argv[2])
    dropped_file = port_file + ".dropped"
    scripted_peer.serve_forever(port_file, lambda conn: serve(conn, upstream_port))


main()
