#!/usr/bin/env python3
"""A proxy on 127.0.0.1 that loses the server's answer to every second PUT.

    drop_proxy.py PORT_FILE UPSTREAM_PORT

It passes each request to the server on 127.0.0.1:UPSTREAM_PORT and its
answer back, except that for every second PUT it reads the server's answer
(so the file is stored) and then closes the connection to the client
without a byte of it, and adds a line to PORT_FILE.dropped. It writes its
own port to PORT_FILE once it listens,
and ends when its parent (the test) ends or on SIGTERM."""
import os
import signal
import socket
import sys
import threading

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
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    parent = os.getppid()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    server.settimeout(1.0)
    while True:
        if os.getppid() != parent:
            return
        try:
            client, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(client, upstream_port), daemon=True).start()


main()
