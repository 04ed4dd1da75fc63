"""Asks tumbler for one thumbnail, as a file manager does, and waits for it:

  tumbler_queue.py PID URI MIME

Waits up to 10 s for the thumbnail service to be process PID on the session
bus, queues URI (flavor normal, scheduler default), then waits up to 30 s for
the request to finish. tumbler sends its signals to the asking connection
alone, so they are heard on this one. Prints each signal of the request;
exits 0 when it finished, 1 otherwise.
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.thumbnails.Thumbnailer1"
PATH = "/org/freedesktop/thumbnails/Thumbnailer1"


def owner_pid(bus):
    try:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                              GLib.Variant("(s)", (NAME,)), GLib.VariantType("(u)"),
                              Gio.DBusCallFlags.NO_AUTO_START, -1, None)
    except GLib.Error:
        return None
    return reply.unpack()[0]


def main(pid, uri, mime):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    loop = GLib.MainLoop()
    waited = 0
    while owner_pid(bus) != pid:
        waited += 1
        if waited > 100:
            print("tumbler_queue: %s is not process %d's after 10 s" % (NAME, pid),
                  file=sys.stderr)
            return 1
        GLib.usleep(100000)

    heard = []
    request = {}

    def on_signal(connection, sender, path, interface, member, parameters):
        values = parameters.unpack()
        heard.append((member, values))
        if member == "Finished" and values[0] == request.get("handle"):
            loop.quit()

    bus.signal_subscribe(None, NAME, None, PATH, None, Gio.DBusSignalFlags.NONE, on_signal)
    reply = bus.call_sync(NAME, PATH, NAME, "Queue",
                          GLib.Variant("(asasssu)", ([uri], [mime], "normal", "default", 0)),
                          GLib.VariantType("(u)"), Gio.DBusCallFlags.NO_AUTO_START, -1, None)
    request["handle"] = reply.unpack()[0]
    print("tumbler_queue: request %d for %s" % (request["handle"], uri))
    GLib.timeout_add_seconds(30, loop.quit)
    loop.run()
    finished = False
    for member, values in heard:
        if values[0] == request["handle"]:
            print("tumbler_queue: %s %s" % (member, values[1:]))
            finished |= member == "Finished"
    if not finished:
        print("tumbler_queue: the request did not finish within 30 s", file=sys.stderr)
    return 0 if finished else 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(int(sys.argv[1]), sys.argv[2], sys.argv[3]))
