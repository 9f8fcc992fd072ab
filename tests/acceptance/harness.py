"""Drives the real pivra binary as a person would, for the acceptance suite.

Each run gets a fresh folder holding a copy of the program and its own
Pivra_config, a private X server (Xvfb) and the D-Bus session that the suite
runs in. Controls are found over AT-SPI by role and accessible name; texts are
set through EditableText, buttons pressed through Action, and keys typed with
xdotool where a person would type. Every wait is bounded: a program that does
not answer in time is killed and the test fails.
"""

import ctypes
import faulthandler
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

# pyatspi calls libatspi's older names; their warnings only hide real output.
warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pivra_vault as pv  # noqa: E402,F401  (re-exported for the tests)

POLL_SECONDS = 0.05
FIND_SECONDS = 15.0
START_SECONDS = 20.0
EXIT_SECONDS = 15.0
# Upper bound of one program run, whatever the test does: a hung program dies.
LIFETIME_SECONDS = 120.0
# PIVRA_ACCEPTANCE_TRACE=1 prints every wait, to see where time goes.
TRACE = bool(os.environ.get("PIVRA_ACCEPTANCE_TRACE"))

# Every process this module started and has not reaped yet, so that a signal
# (the runner's overall timeout) or an early exit still kills them.
_children = {}


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    _children.pop(proc.pid, None)


def kill_all_children():
    for proc in list(_children.values()):
        _kill_group(proc)


def _on_termination(signum, _frame):
    kill_all_children()
    sys.exit(128 + signum)


signal.signal(signal.SIGTERM, _on_termination)
signal.signal(signal.SIGHUP, _on_termination)


# Looked up once here: the child calls it between fork and exec.
_prctl = ctypes.CDLL(None, use_errno=True).prctl
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Even if this driver is killed outright, nothing it started lives on.
    _prctl(_PR_SET_PDEATHSIG, int(signal.SIGKILL))


def _spawn(args, **kwargs):
    proc = subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)
    _children[proc.pid] = proc
    return proc


class Watchdog:
    """Bounds one test even when the driver itself is stuck inside a D-Bus
    call: at the limit the programs are killed (which normally ends any
    pending call with an error); if the test still has not returned shortly
    after, the stacks are dumped and the whole run ends with a failure."""

    GRACE_SECONDS = 20.0

    def __init__(self, name, seconds):
        self.name = name
        self.fired = False
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._watch, args=(seconds,), daemon=True)
        self._thread.start()

    def _watch(self, seconds):
        if self._done.wait(seconds):
            return
        self.fired = True
        sys.stderr.write("\n%s: over %.0f s; killing the program\n" % (self.name, seconds))
        for proc in list(_children.values()):
            if proc.args and proc.args[0] != "Xvfb":
                _kill_group(proc)
        if self._done.wait(self.GRACE_SECONDS):
            return
        sys.stderr.write("%s: the driver is stuck; aborting the run\n" % self.name)
        faulthandler.dump_traceback(all_threads=True)
        kill_all_children()
        os._exit(3)

    def stop(self):
        self._done.set()


class HarnessError(AssertionError):
    """A wait ran out or the program did not behave as driven."""


def poll_until(what, probe, seconds=FIND_SECONDS):
    """Calls probe until it returns something truthy; fails after `seconds`."""
    if TRACE:
        sys.stderr.write("%.2f waiting for %s\n" % (time.monotonic(), what))
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.pending():
            context.iteration(False)
        try:
            found = probe()
        except GLib.Error:
            found = None  # an object vanished under us: look again
        if found:
            return found
        if time.monotonic() > deadline:
            raise HarnessError("timed out after %.0f s waiting for %s" % (seconds, what))
        time.sleep(POLL_SECONDS)


# --- the X server -------------------------------------------------------------

class Xvfb:
    """A private X server on a display number it picks itself (-displayfd)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = _spawn(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                            "-screen", "0", "1280x1024x24"],
                           pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + START_SECONDS
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise HarnessError("Xvfb did not start")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise HarnessError("Xvfb exited at start")
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        _kill_group(self.proc)

    def screenshot(self, path_without_extension):
        """Saves the whole screen as PNG (ImageMagick) or else as XWD; returns the path."""
        env = dict(os.environ, DISPLAY=self.display)
        if shutil.which("import"):
            path = path_without_extension + ".png"
            args = ["import", "-window", "root", path]
        else:
            path = path_without_extension + ".xwd"
            args = ["xwd", "-root", "-silent", "-out", path]
        subprocess.run(args, env=env, timeout=20, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        return path if os.path.exists(path) else None


# --- the program's folder -------------------------------------------------------

class Sandbox:
    """A temporary folder with a copy of pivra and an empty Pivra_config/users."""

    def __init__(self, bin_dir):
        self.root = tempfile.mkdtemp(prefix="pivra-acc-")
        self.app_dir = os.path.join(self.root, "app")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        self.users = os.path.join(self.app_dir, "Pivra_config", "users")
        os.makedirs(self.users)
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.program = os.path.join(self.app_dir, "pivra")
        shutil.copy2(os.path.join(bin_dir, "pivra"), self.program)
        # An empty GTK rc file: no theme or user setting of the machine leaks in.
        self.gtkrc = os.path.join(self.root, "gtkrc")
        open(self.gtkrc, "w").close()

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def user_folder(self, name):
        return os.path.join(self.users, name)

    def path(self, user, *parts):
        return os.path.join(self.users, user, *parts)

    def read(self, user, *parts):
        with open(self.path(user, *parts), "rb") as f:
            return f.read()

    def exists(self, user, *parts):
        return os.path.exists(self.path(user, *parts))

    def add_user(self, name, password, rows=None):
        """Lays out a user with the independent writer: data.ini, bak/ and,
        when rows are given, vst.datc encrypted under the password."""
        folder = self.user_folder(name)
        os.makedirs(os.path.join(folder, "bak"))
        with open(os.path.join(folder, "data.ini"), "wb") as f:
            f.write(pv.data_ini(password.encode()))
        if rows is not None:
            self.write(name, "vst.datc", pv.encrypt_vault(rows, password.encode()))

    def write(self, user, name, data):
        with open(self.path(user, name), "wb") as f:
            f.write(data)

    def environment(self, display):
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "DISPLAY": display,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "GTK2_RC_FILES": self.gtkrc,
            "GTK_MODULES": "gail:atk-bridge",
            "NO_AT_BRIDGE": None,
            "GTK_A11Y": None,
        }
        merged = {k: v for k, v in os.environ.items() if k.startswith("DBUS_")}
        merged.update({k: v for k, v in env.items() if v is not None})
        return merged


# --- controls and boxes ---------------------------------------------------------

def _children_of(acc):
    try:
        count = acc.childCount
    except GLib.Error:
        return []
    out = []
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None:
            out.append(child)
    return out


def _showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def descendants(acc, role=None, name=None, showing=True):
    """Every descendant matching role and name (None matches any), depth first.
    Hidden subtrees are skipped when `showing`; table cells are not entered."""
    found = []
    stack = list(reversed(_children_of(acc)))
    while stack:
        node = stack.pop()
        try:
            node_role = node.getRoleName()
            node_name = node.name
        except GLib.Error:
            continue
        if showing and not _showing(node):
            continue
        if (role is None or node_role == role) and (name is None or node_name == name):
            found.append(node)
        if node_role not in ("table", "tree table", "tree"):
            stack.extend(reversed(_children_of(node)))
    return found


def set_text(acc, text):
    if not acc.queryEditableText().setTextContents(text):
        raise HarnessError("could not set the text of %r" % acc.name)


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def press(acc):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "press", "activate"):
            action.doAction(i)
            return
    action.doAction(0)


def is_checked(acc):
    states = acc.getState()
    return states.contains(pyatspi.STATE_CHECKED) or states.contains(pyatspi.STATE_PRESSED)


class Box:
    """A message box (GTK message dialog, role alert or dialog) on the screen."""

    def __init__(self, acc):
        self.acc = acc
        self.title = acc.name
        labels = [a.name for a in descendants(acc, "label")]
        self.text = "\n".join(labels)
        self.buttons = [b.name for b in descendants(acc, "push button")]

    def press(self, button_name):
        for b in descendants(self.acc, "push button", button_name):
            press(b)
            return
        raise HarnessError("box %r has no button %r (has %r)"
                           % (self.text, button_name, self.buttons))


class Table:
    """A GtkTreeView read over AT-SPI's Table interface (visible rows and
    columns only, as a person sees them)."""

    def __init__(self, acc):
        self.acc = acc
        self.table = acc.queryTable()

    def cell_text(self, row, column):
        # A column with a picture and a text is a cell holding two cells.
        cell = self.table.getAccessibleAt(row, column)
        if cell.name or cell.childCount == 0:
            return cell.name
        return "".join(child.name for child in _children_of(cell))

    def rows(self):
        return [[self.cell_text(r, c) for c in range(self.table.nColumns)]
                for r in range(self.table.nRows)]

    def headers(self):
        out = []
        for c in range(self.table.nColumns):
            header = self.table.getColumnHeader(c)
            out.append(header.name if header is not None else "")
        return out

    def select_row(self, row, only=True):
        if only:
            for r in range(self.table.nRows):
                if r != row and self.table.isRowSelected(r):
                    self.table.removeRowSelection(r)
        if not self.table.addRowSelection(row):
            raise HarnessError("could not select row %d" % row)

    def selected_rows(self):
        return [r for r in range(self.table.nRows) if self.table.isRowSelected(r)]


# --- closing a window as the desktop does ----------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_delete_window(display, window):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise HarnessError("cannot open display %s" % display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# --- the running program --------------------------------------------------------

class App:
    """One run of the program in a sandbox, under the given X server."""

    def __init__(self, sandbox, xvfb):
        self.sandbox = sandbox
        self.xvfb = xvfb
        self.log_path = os.path.join(sandbox.root, "pivra-%d.log" % time.monotonic_ns())
        self._log = open(self.log_path, "wb")
        self.proc = _spawn([sandbox.program], cwd=sandbox.root, stdin=subprocess.DEVNULL,
                           stdout=self._log, stderr=subprocess.STDOUT,
                           env=sandbox.environment(xvfb.display))
        self.started = time.monotonic()
        try:
            self.acc = poll_until("the program's AT-SPI application", self._find_application,
                                  START_SECONDS)
        except BaseException:
            self.close()
            raise

    def _find_application(self):
        self._check_alive()
        desktop = pyatspi.Registry.getDesktop(0)
        for app in _children_of(desktop):
            try:
                if app.get_process_id() == self.proc.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise HarnessError("the program ended unexpectedly (exit %s)" % self.proc.returncode)
        if time.monotonic() - self.started > LIFETIME_SECONDS:
            self.kill()
            raise HarnessError("the program ran longer than %.0f s and was killed"
                               % LIFETIME_SECONDS)

    # Windows and controls.

    def windows(self):
        self._check_alive()
        return [w for w in _children_of(self.acc) if _showing(w)]

    def find_all(self, role, name=None, within=None):
        out = []
        for window in [within] if within is not None else self.windows():
            out.extend(descendants(window, role, name))
        return out

    def find(self, role, name=None, seconds=FIND_SECONDS, within=None):
        """The first showing control with this role and accessible name,
        in any window of the program or only `within` one."""
        def probe():
            found = self.find_all(role, name, within)
            return found[0] if found else None
        return poll_until("%s %r" % (role, name), probe, seconds)

    def window(self, title, seconds=FIND_SECONDS):
        """The showing top-level window with this title."""
        def probe():
            for window in self.windows():
                if window.name == title:
                    return window
            return None
        return poll_until("the window %r" % title, probe, seconds)

    def wait_window_gone(self, title, seconds=FIND_SECONDS):
        poll_until("the window %r to go away" % title,
                   lambda: all(w.name != title for w in self.windows()), seconds)

    def window_of(self, role, name=None, seconds=FIND_SECONDS):
        """The showing top-level window that holds such a control."""
        def probe():
            for window in self.windows():
                if descendants(window, role, name):
                    return window
            return None
        return poll_until("a window with %s %r" % (role, name), probe, seconds)

    def wait_gone(self, role, name=None, seconds=FIND_SECONDS):
        poll_until("%s %r to go away" % (role, name),
                   lambda: not self.find_all(role, name), seconds)

    def press(self, role, name, within=None):
        press(self.find(role, name, within=within))

    def set_text(self, role, name, text, within=None):
        field = self.find(role, name, within=within)
        set_text(field, text)
        poll_until("the text of %r to read back" % name,
                   lambda: role == "password text" or text_of(field) == text)
        return field

    def text(self, role, name, within=None):
        return text_of(self.find(role, name, within=within))

    def table(self, name, within=None):
        return Table(self.find("table", name, within=within))

    def choose(self, combo_name, item):
        """Picks an item of a drop-down list by its text (the caller waits
        for what the choice does)."""
        combo = self.find("combo box", combo_name)
        items = [a.name for a in descendants(combo, "menu item", showing=False)]
        if item not in items:
            raise HarnessError("%r offers %r, not %r" % (combo_name, items, item))
        if not combo.querySelection().selectChild(items.index(item)):
            raise HarnessError("could not choose %r in %r" % (item, combo_name))

    def menu(self, button_name, item):
        """Opens a menu with a click on its button and clicks the item, with
        the mouse: a menu opened through AT-SPI's action does not always get
        the pointer grab it needs once the window has seen real clicks."""
        self.click(self.find("push button", button_name))
        self.click(self.find("menu item", item))

    def boxes(self):
        out = []
        for window in self.windows():
            if window.getRoleName() in ("alert", "dialog") and descendants(window, "push button"):
                out.append(window)
        return out

    def box(self, seconds=FIND_SECONDS, after=None):
        """The message box on the screen (waits for it). With `after`, a box
        just answered, waits until that one has given way to another."""
        def newest():
            boxes = self.boxes()
            if not boxes:
                return None
            if after is not None and Box(boxes[-1]).text == after.text:
                return None
            return boxes[-1]
        return Box(poll_until("a message box", newest, seconds))

    def no_box(self, seconds=1.0):
        """Fails if a box shows up within `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            boxes = self.boxes()
            if boxes:
                raise HarnessError("unexpected box: %r" % Box(boxes[-1]).text)
            time.sleep(POLL_SECONDS)

    # Keys and mouse, as a person.

    def _xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        subprocess.run(["xdotool", *args], env=env, timeout=20, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, acc, button=1, repeat=1):
        """Moves the pointer to the middle of the control and clicks there."""
        x, y, w, h = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if w <= 0 or h <= 0:
            raise HarnessError("%r has no place on the screen" % acc.name)
        # One invocation: the server takes the move and the click in order.
        # (--sync would wait forever when the pointer is already there.)
        self._xdotool("mousemove", str(x + w // 2), str(y + h // 2),
                      "click", "--repeat", str(repeat), str(button))

    def type_keys(self, acc, *keys):
        """Clicks into the control, as a person would to focus it, then
        presses the keys (xdotool names: Return, Escape, ctrl+a ...)."""
        self.click(acc)
        poll_until("the keyboard focus in %r" % acc.name,
                   lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))
        self._xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, acc, text):
        self.click(acc)
        poll_until("the keyboard focus in %r" % acc.name,
                   lambda: acc.getState().contains(pyatspi.STATE_FOCUSED))
        self._xdotool("type", "--delay", "20", text)

    def close_window(self, title):
        """Asks the window to close, as the desktop's close button does: the
        window manager's WM_DELETE_WINDOW message (there is no window manager
        here, so it is sent directly)."""
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                                "--name", "^%s$" % re.escape(title)],
                               env=env, timeout=20, capture_output=True, text=True)
        ids = found.stdout.split()
        if len(ids) != 1:
            raise HarnessError("expected one window %r, found %r" % (title, ids))
        send_delete_window(self.xvfb.display, int(ids[0]))

    # Ending.

    def wait_exit(self, seconds=EXIT_SECONDS):
        """Waits for the program to end by itself; kills it and fails if not."""
        try:
            code = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.kill()
            raise HarnessError("the program did not end within %.0f s; killed" % seconds)
        _kill_group(self.proc)  # whatever it left in its group
        return code

    def exit_code(self, seconds):
        """The exit status if the program ends within `seconds`, else None."""
        try:
            code = self.proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None
        _kill_group(self.proc)
        return code

    def kill(self):
        _kill_group(self.proc)

    def close(self):
        self.kill()
        self._log.close()

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")
