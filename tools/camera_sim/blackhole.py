"""A web port that never completes a TCP connection: connection attempts get
no answer at all, neither refused nor reset, and a client's connect stays
pending.

Linux drops a SYN without a word while the listening socket's accept queue is
full. The camera listens with a backlog of 0, which leaves room for one waiting
connection, takes that room itself with a connection over its own loopback,
and never accepts it. No firewall is involved.
"""

import select
import socket

import netns

FILL_SECONDS = 2.0


class BlackholeListener:
    def __init__(self, namespace, port):
        with netns.inside(namespace):
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.sock.bind(("0.0.0.0", port))
            self.sock.listen(0)
            self.filler.settimeout(FILL_SECONDS)
            self.filler.connect(("127.0.0.1", port))
            # The listener turns readable once the filler waits in its accept queue.
            if not select.select([self.sock], [], [], FILL_SECONDS)[0]:
                raise OSError(f"the accept queue of port {port} did not fill")
        except BaseException:
            self.close()
            raise

    def close(self):
        self.filler.close()
        self.sock.close()
