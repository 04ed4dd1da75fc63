"""GNOME's thumbnail factory on a pair, as a file manager uses it:

  gnome_thumbnail.py BASE [PIXEL_FILE]

BASE.cg and BASE.cl are a pair from thumbnail_png.py. Checks that the MIME
type covers the names the pictures come with, that the factory's thumbnail
of PIXEL_FILE (by default BASE.cg; any copy of it, such as an upper-case
A1.CG) is the picture in the loader's grey ramp (the sandbox shows the
thumbnailer no colour file), and that the copy it caches is too.
"""

import os
import sys

import gi

gi.require_version("GnomeDesktop", "3.0")
from gi.repository import Gio, GLib, GnomeDesktop  # noqa: E402

import thumbnail_png  # noqa: E402

MIME = "image/x-vavava-cg"


def fail(message):
    print("gnome_thumbnail: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pixbuf_rows(pixbuf):
    pixels = pixbuf.get_pixels()
    stride, n = pixbuf.get_rowstride(), pixbuf.get_n_channels()
    return [[tuple(pixels[y * stride + x * n:y * stride + x * n + n])
             for x in range(pixbuf.get_width())] for y in range(pixbuf.get_height())]


def main(base, path):
    # Copies from the pictures' own system have upper-case names; the colour
    # file keeps the type desktops already give "*.cl".
    for name, ours in (("A1.CG", True), ("a1.cg", True), ("A1.Cg", True), ("a1.cl", False),
                       ("A1.CL", False)):
        guessed, _ = Gio.content_type_guess(name, None)
        if (guessed == MIME) != ours:
            fail("%s is taken for %s" % (name, guessed))

    uri = Gio.File.new_for_path(path).get_uri()
    mtime = int(os.stat(path).st_mtime)
    size = GnomeDesktop.DesktopThumbnailSize.NORMAL
    factory = GnomeDesktop.DesktopThumbnailFactory.new(size)
    if not factory.can_thumbnail(uri, MIME, mtime):
        fail("the factory knows no thumbnailer for " + MIME)
    try:
        pixbuf = factory.generate_thumbnail(uri, MIME, None)
    except GLib.Error as error:
        fail("no thumbnail of %s: %s" % (uri, error.message))
    if pixbuf is None:
        fail("no thumbnail of " + uri)

    cg, _ = thumbnail_png.read_pair(base)
    want = thumbnail_png.expected(cg, thumbnail_png.grey_ramp())
    problem = thumbnail_png.differences(pixbuf_rows(pixbuf), want)
    if problem:
        fail("the thumbnail is not the grey picture: " + problem)

    factory.save_thumbnail(pixbuf, uri, mtime, None)
    cached = GnomeDesktop.desktop_thumbnail_path_for_uri(uri, size)
    _, _, rows, texts = thumbnail_png.read_png(cached)
    problem = thumbnail_png.differences(rows, want)
    if texts.get("Thumb::URI") != uri:
        problem += "; its Thumb::URI is %r" % texts.get("Thumb::URI")
    if problem:
        fail("the cached %s: %s" % (cached, problem.lstrip("; ")))
    print("gnome_thumbnail: %s: %d x %d, the grey picture" % (cached, len(want[0]), len(want)))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else sys.argv[1] + ".cg")
