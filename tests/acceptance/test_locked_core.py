"""What a locked session leaves in the running program: nothing secret.

The real program logs in as a person would (the master password typed on the
keyboard), shows every password in the list, copies one to the clipboard
from the details window and lets another X client paste it, then locks with
Ctrl+L, unlocks with the password typed into the lock window and locks
again. While the lock window shows, gcore writes a core image of the whole
process, every mapping included, and the image is searched for the master
password and for each entry's password as UTF-8 bytes. Once for a classic
user (vst.datc) and once for a modern one (vst.datx).

gcore (Debian's gdb) attaches with ptrace: the program is not dumpable, so
this needs root, as the suites run here and in CI.

Run through run_acceptance.sh <bin folder> test_locked_core.
"""

import ctypes
import os
import secrets
import shutil
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_acceptance as acc  # noqa: E402
import pivra_modern as pm  # noqa: E402  (tools/, on the path through harness)

LOCK_TITLE = acc.MAIN_TITLE + " - bloqueado"
DETAILS_TITLE = "Pivra 1.3 por Zorbin"
GCORE_SECONDS = 180
# Idle work of the lock (a clipboard handed back, windows destroyed) settles
# within this; the image is taken after it.
SETTLE_SECONDS = 1.0
# Rows of the list, more than it shows at once.
ROWS = 40


def setUpModule():
    acc.setUpModule()


def tearDownModule():
    acc.tearDownModule()


def session_secrets():
    """A fresh master password (ASCII: it is typed with xdotool) and rows
    whose passwords appear nowhere else: long ones with non-ASCII letters,
    short ones that fit inside a string object, and enough rows that the list
    has to scroll to show them all."""
    master = "Maestra-%s-Kq" % secrets.token_hex(10)
    passwords = ["ñandú-%s-largo-€" % secrets.token_hex(12),
                 "Zx%s" % secrets.token_hex(4),
                 "clave con espacios %s ✓" % secrets.token_hex(9),
                 "%s-B" % secrets.token_hex(14),
                 "ÁÉÍ %s óú" % secrets.token_hex(11)]
    passwords += ["Fila%02d-%s" % (i, secrets.token_hex(4 + i % 12)) for i in range(ROWS - 5)]
    rows = [acc.entry("Servicio %d" % i, i % 30, usuario="usuario%d" % i, password=p,
                      email="u%d@ejemplo.es" % i, comentarios="nota %d" % i)
            for i, p in enumerate(passwords)]
    return master, passwords, rows


def needles(name, text):
    """What gives a secret away, by name: its UTF-8 bytes, upper-cased too
    (as a search copy holds it), and what is left of them past the first 8,
    16 and 32 bytes, which the C library's allocator writes its links over in
    a freed block."""
    out = {}
    for form, data in (("", text.encode()), (" upper-cased", text.upper().encode())):
        for skip in (0, 8, 16, 32):
            if len(data) - skip >= 10:
                out["%s%s%s" % (name, form, " from byte %d" % skip if skip else "")] = data[skip:]
    return out


# --- the core image -------------------------------------------------------------

def loaded_segments(core):
    """(file offset, address, size) of every PT_LOAD segment of an ELF64 core."""
    if core[:4] != b"\x7fELF" or core[4] != 2:
        raise AssertionError("gcore did not write an ELF64 core")
    phoff, = struct.unpack_from("<Q", core, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", core, 0x36)
    out = []
    for i in range(phnum):
        p_type, _flags, offset, vaddr, _paddr, filesz = struct.unpack_from(
            "<IIQQQQ", core, phoff + i * phentsize)
        if p_type == 1 and filesz:
            out.append((offset, vaddr, filesz))
    return out


def read_maps(pid):
    """(start, end, permissions, description) of each mapping, from /proc/PID/maps."""
    out = []
    with open("/proc/%d/maps" % pid) as f:
        for line in f:
            parts = line.split(None, 5)
            start, end = (int(x, 16) for x in parts[0].split("-"))
            name = parts[5].strip() if len(parts) > 5 else "[anonymous]"
            out.append((start, end, parts[1], name))
    return out


def mapping_at(address, maps):
    for mapping in maps:
        if mapping[0] <= address < mapping[1]:
            return mapping
    return None


def where(address, maps):
    mapping = mapping_at(address, maps)
    if mapping is None:
        return "an unmapped address"
    return "%s+0x%x" % (mapping[3], address - mapping[0])


def may_hold_secrets(vaddr, maps):
    """False for memory the program cannot read (the reserve of a thread's
    heap arena) and for a file mapped read-only (a library's code and
    constants, a font, the locale archive): the program never wrote there."""
    mapping = mapping_at(vaddr, maps)
    if mapping is None:
        return True
    permissions, name = mapping[2], mapping[3]
    if not permissions.startswith("r"):
        return False
    return "w" in permissions or not name.startswith("/")


def find_all(data, needle):
    at = data.find(needle)
    while at != -1:
        yield at
        at = data.find(needle, at + 1)


def hits_in(core, needles, maps):
    """{name: [place, ...]} for every needle found in the image's memory."""
    found = {}
    for offset, vaddr, size in loaded_segments(core):
        if not may_hold_secrets(vaddr, maps):
            continue
        memory = core[offset:offset + size]
        for name, needle in needles.items():
            for at in find_all(memory, needle):
                found.setdefault(name, []).append(where(vaddr + at, maps))
    return found


def take_core(pid, folder):
    """The core image of the running process (every mapping, -a), as bytes;
    the file is deleted at once. The mappings are read at the same moment."""
    if shutil.which("gcore") is None:
        raise AssertionError("gcore is missing: install Debian's gdb")
    maps = read_maps(pid)
    prefix = os.path.join(folder, "locked")
    done = subprocess.run(["gcore", "-a", "-o", prefix, str(pid)], capture_output=True,
                          text=True, timeout=GCORE_SECONDS)
    path = "%s.%d" % (prefix, pid)
    try:
        if done.returncode != 0 or not os.path.exists(path):
            raise AssertionError("gcore could not take the image (exit %d): %s"
                                 % (done.returncode, done.stderr[-2000:]))
        with open(path, "rb") as f:
            return f.read(), maps
    finally:
        if os.path.exists(path):
            os.remove(path)


# --- another X client that pastes ------------------------------------------------

class _SelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", _SelectionEvent),
                ("pad", ctypes.c_long * 24)]


def paste_clipboard(display, seconds=10.0):
    """What the CLIPBOARD selection offers as UTF8_STRING, asked for by a
    window of this process, as any program that pastes does."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise harness.HarnessError("cannot open display %s" % display)
    try:
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0)
        clipboard = x11.XInternAtom(dpy, b"CLIPBOARD", 0)
        utf8 = x11.XInternAtom(dpy, b"UTF8_STRING", 0)
        into = x11.XInternAtom(dpy, b"PIVRA_TEST_PASTE", 0)
        x11.XConvertSelection(dpy, clipboard, utf8, into, window, 0)
        deadline = time.monotonic() + seconds
        event = _Event()
        while time.monotonic() < deadline:
            if not x11.XPending(dpy):
                time.sleep(harness.POLL_SECONDS)
                continue
            x11.XNextEvent(dpy, ctypes.byref(event))
            if event.type != 31:  # SelectionNotify
                continue
            if event.xselection.property == 0:
                return None
            kind, size, count, left = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(),
                                       ctypes.c_ulong())
            data = ctypes.c_void_p()
            x11.XGetWindowProperty(dpy, window, into, 0, 1 << 16, 1, 0, ctypes.byref(kind),
                                   ctypes.byref(size), ctypes.byref(count), ctypes.byref(left),
                                   ctypes.byref(data))
            try:
                return ctypes.string_at(data, count.value) if data else b""
            finally:
                if data:
                    x11.XFree(data)
        raise harness.HarnessError("the clipboard did not answer")
    finally:
        x11.XCloseDisplay(dpy)


# --- the test ------------------------------------------------------------------

class LockedCoreTest(acc.PivraCase):

    def setUp(self):
        super().setUp()
        # Shown by the lock window, so found in any image that holds the
        # program's memory: the proof that the search can find a text.
        self.user = "ana-%s" % secrets.token_hex(6)

    def classic_user(self, master, rows):
        self.sandbox.add_user(self.user, master, rows)

    def modern_user(self, master, rows):
        folder = self.sandbox.user_folder(self.user)
        pm.write_user(folder, rows, master.encode(), *pm.SMALLEST)

    def log_in_typing(self, app, master):
        self.select_user(app, self.user)
        field = app.find("password text", "Contraseña")
        app.type_text(field, master)
        app.type_keys(field, "Return")
        app.wait_gone("push button", "INGRESAR")
        return app.window(acc.MAIN_TITLE)

    def show_every_password(self, app):
        app.press("toggle button", "Ver contraseñas")
        self.answer(app, "Confirmas ver todos tus passwords ?", "Sí")
        table = app.table("Entradas")
        harness.poll_until("the passwords column",
                           lambda: "PASSWORDS" in table.headers())
        # Every row drawn once, then back to the first.
        view = app.find("table", "Entradas")
        app.type_keys(view, *["Page_Down"] * 4)
        app._xdotool("key", "End", "Home")

    def copy_and_paste_first_password(self, app, expected):
        """Opens the first row's details with a double click, shows its
        password, copies it with Ctrl+C and pastes it from another client."""
        view = app.find("table", "Entradas")
        x, y, w, _h = view.queryComponent().getExtents(harness.pyatspi.DESKTOP_COORDS)
        # The first row: below the 25-pixel header, 30 pixels high.
        app._xdotool("mousemove", str(x + w // 2), str(y + 25 + 15), "click", "--repeat", "2",
                     "1")
        details = app.window(DETAILS_TITLE)
        app.press("toggle button", "Ver contraseña", within=details)
        field = app.find(None, "Passwords", within=details)
        app.type_keys(field, "ctrl+a", "ctrl+c")
        pasted = harness.poll_until(
            "the copied password on the clipboard",
            lambda: paste_clipboard(app.xvfb.display) == expected.encode())
        self.assertTrue(pasted)
        app.close_window(DETAILS_TITLE)
        app.wait_window_gone(DETAILS_TITLE)

    def lock(self, app, main):
        app.type_keys(app.find("text", "Buscar", within=main), "ctrl+l")
        app.window(LOCK_TITLE)
        app.wait_window_gone(acc.MAIN_TITLE)
        time.sleep(SETTLE_SECONDS)

    def unlock_typing(self, app, master):
        lock = app.window(LOCK_TITLE)
        field = app.find("password text", "Clave maestra", within=lock)
        app.type_text(field, master)
        app.type_keys(field, "Return")
        app.wait_window_gone(LOCK_TITLE)
        return app.window(acc.MAIN_TITLE)

    def check_locked_core(self, make_user):
        if os.geteuid() != 0:
            self.fail("gcore must attach to a program that is not dumpable: run as root")
        master, passwords, rows = session_secrets()
        make_user(master, rows)
        app = self.launch()
        main = self.log_in_typing(app, master)
        self.wait_count(app, str(len(rows)))
        self.show_every_password(app)
        self.copy_and_paste_first_password(app, passwords[0])
        self.lock(app, main)
        # Unlocked with the password typed into the lock window, whose list
        # comes back as it was, passwords shown; then locked again.
        main = self.unlock_typing(app, master)
        self.wait_count(app, str(len(rows)))
        self.lock(app, main)

        core, maps = take_core(app.proc.pid, self.sandbox.root)
        wanted = needles("the master password", master)
        for i, password in enumerate(passwords):
            wanted.update(needles("the password of entry %d" % i, password))
        found = hits_in(core, wanted, maps)
        self.assertIn(self.user.encode(), core, "the image does not hold the program's memory")
        if found:
            self.fail("secrets left in the locked program's memory:\n" + "\n".join(
                "  %s: %s" % (name, ", ".join(places)) for name, places in sorted(found.items())))

    def test_classic_user_leaves_no_secret_behind_the_lock(self):
        self.check_locked_core(self.classic_user)

    def test_modern_user_leaves_no_secret_behind_the_lock(self):
        self.check_locked_core(self.modern_user)


if __name__ == "__main__":
    unittest.main()
