"""Two Syncthing instances on this machine keeping one folder in step, as two
computers of one person would: each has its own home, listens on 127.0.0.1
only and knows the other by a fixed address. Discovery, relays, NAT
traversal, usage and crash reports and upgrades are all off, so nothing
leaves the machine. Scans happen only when the test asks for one, so files
move only at the points the test chooses.
"""

import json
import os
import socket
import subprocess
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

import harness

FOLDER_ID = "pivra-user"
# Never shared: the program's flock lives on this file's inode, and a copy
# brought in by the other side would let a second writer in.
IGNORED = ("pivra.lock",)
# Syncthing's own files in the folder, not part of what is compared.
OWN = (".stfolder", ".stignore")
START_SECONDS = 30.0
SYNC_SECONDS = 60.0
STOP_SECONDS = 10.0

OPTIONS = {
    "globalAnnounceEnabled": "false",
    "localAnnounceEnabled": "false",
    "relaysEnabled": "false",
    "natEnabled": "false",
    # STUN runs only for NAT traversal; zero keep-alives turn it off as well.
    "stunKeepaliveStartS": "0",
    "stunKeepaliveMinS": "0",
    "announceLANAddresses": "false",
    "urAccepted": "-1",
    "crashReportingEnabled": "false",
    "autoUpgradeIntervalH": "0",
    "startBrowser": "false",
    "restartOnWakeup": "false",
    # Syncthing raises anything lower to 5 s; a resumed device is dialled at once anyway.
    "reconnectionIntervalS": "5",
    # A nearly full disk must not stop the tests' few small files.
    "minHomeDiskFree": "0",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def folder_files(path):
    """Relative path -> bytes of every file under `path`, but Syncthing's own
    and the ignored ones."""
    out = {}
    for root, dirs, names in os.walk(path):
        dirs[:] = [d for d in dirs if d not in OWN]
        for name in names:
            if name in OWN or name in IGNORED:
                continue
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                out[os.path.relpath(full, path)] = f.read()
    return out


class Instance:
    """One Syncthing with its home under `home` sharing the folder `path`."""

    def __init__(self, name, home, path):
        self.name = name
        self.home = home
        self.path = path
        self.gui_port = free_port()
        self.listen_port = free_port()
        self.api_key = "pivra-test-%s-%d" % (name, self.gui_port)
        self.proc = None
        self.log_path = os.path.join(home, "syncthing.log")
        os.makedirs(home, exist_ok=True)
        done = subprocess.run(["syncthing", "generate", "--home=" + home, "--no-default-folder",
                               "--skip-port-probing"], env=self.environment(),
                              capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise harness.HarnessError("syncthing generate failed: %s" % done.stderr)
        self.config_path = os.path.join(home, "config.xml")
        self.tree = ET.parse(self.config_path)
        self.device_id = self.tree.getroot().find("device").get("id")

    def environment(self):
        return {"PATH": "/usr/bin:/bin", "HOME": self.home, "STNOUPGRADE": "1",
                "STNODEFAULTFOLDER": "1", "STNORESTART": "1"}

    def configure(self, other):
        """Writes config.xml: REST on 127.0.0.1 with a known key, one TCP
        listener on 127.0.0.1, the other side at its fixed address, and the
        shared folder, cloned from the generated defaults so that every
        setting is written out (one left out reads as zero: maxConflicts 0
        would overwrite the losing side of a clash without a copy)."""
        root = self.tree.getroot()
        root.find("device").set("name", self.name)
        gui = root.find("gui")
        gui.find("address").text = "127.0.0.1:%d" % self.gui_port
        gui.find("apikey").text = self.api_key
        options = root.find("options")
        options.find("listenAddress").text = "tcp://127.0.0.1:%d" % self.listen_port
        for key, value in OPTIONS.items():
            element = options.find(key)
            if element is None:
                raise harness.HarnessError("syncthing's config has no option %s" % key)
            element.text = value

        defaults = root.find("defaults")
        device = _clone(defaults.find("device"))
        device.set("id", other.device_id)
        device.set("name", other.name)
        device.find("address").text = "tcp://127.0.0.1:%d" % other.listen_port
        root.insert(list(root).index(root.find("device")) + 1, device)

        folder = _clone(defaults.find("folder"))
        folder.attrib.update({"id": FOLDER_ID, "label": FOLDER_ID, "path": self.path,
                              "type": "sendreceive", "rescanIntervalS": "0",
                              "fsWatcherEnabled": "false"})
        for old in folder.findall("device"):
            folder.remove(old)
        for device_id in (self.device_id, other.device_id):
            ET.SubElement(folder, "device", {"id": device_id, "introducedBy": ""})
        folder.find("maxConflicts").text = "10"
        folder.find("minDiskFree").text = "0"
        root.insert(0, folder)
        self.tree.write(self.config_path)

        os.makedirs(os.path.join(self.path, ".stfolder"), exist_ok=True)
        with open(os.path.join(self.path, ".stignore"), "w") as f:
            f.write("".join(name + "\n" for name in IGNORED))

    def launch(self):
        with open(self.log_path, "ab") as log:
            self.proc = harness._spawn(
                ["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
                 "--no-default-folder", "--logflags=3"],
                env=self.environment(), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)

    def wait_ready(self):
        status = harness.poll_until("syncthing %s's REST interface" % self.name,
                                    self._status, START_SECONDS)
        # Nothing listens but the one TCP listener (no QUIC, no relay).
        listeners = sorted(status.get("connectionServiceStatus", {}))
        if listeners != ["tcp://127.0.0.1:%d" % self.listen_port]:
            raise harness.HarnessError("syncthing %s listens on %r" % (self.name, listeners))

    def _status(self):
        if self.proc.poll() is not None:
            raise harness.HarnessError("syncthing %s ended at start:\n%s"
                                       % (self.name, self.log_tail()))
        try:
            return self.get("/rest/system/status")
        except (OSError, urllib.error.URLError):
            return None

    def request(self, method, path, **query):
        url = "http://127.0.0.1:%d%s" % (self.gui_port, path)
        if query:
            url += "?" + urllib.parse.urlencode(query)
        req = urllib.request.Request(url, method=method, headers={"X-API-Key": self.api_key})
        # No proxy of the machine stands between the test and 127.0.0.1.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(req, timeout=60) as reply:
            body = reply.read()
        return json.loads(body) if body.strip() else None

    def get(self, path, **query):
        return self.request("GET", path, **query)

    def post(self, path, **query):
        return self.request("POST", path, **query)

    def connected_to(self, other):
        found = self.get("/rest/system/connections")["connections"].get(other.device_id)
        return bool(found and found["connected"])

    def scan(self):
        # Returns once the scan is done.
        self.post("/rest/db/scan", folder=FOLDER_ID)

    def settled_with(self, other):
        """Idle, nothing left to pull here, and the other side complete as
        this side sees it."""
        status = self.get("/rest/db/status", folder=FOLDER_ID)
        completion = self.get("/rest/db/completion", folder=FOLDER_ID, device=other.device_id)
        return (status["state"] == "idle" and status["needTotalItems"] == 0
                and completion["completion"] == 100 and completion["needItems"] == 0
                and completion["needDeletes"] == 0)

    def global_names(self):
        """The top-level names in the folder's shared index."""
        return {item["name"]
                for item in self.get("/rest/db/browse", folder=FOLDER_ID, levels=0)}

    def stop(self):
        if self.proc is None:
            return
        try:
            self.post("/rest/system/shutdown")
            self.proc.wait(timeout=STOP_SECONDS)
        except (OSError, urllib.error.URLError, subprocess.TimeoutExpired):
            pass
        harness._kill_group(self.proc)
        self.proc = None

    def log_tail(self, lines=30):
        try:
            with open(self.log_path, "rb") as f:
                return b"".join(f.readlines()[-lines:]).decode(errors="replace")
        except OSError:
            return ""


def _clone(element):
    return ET.fromstring(ET.tostring(element))


class Pair:
    """Two instances sharing one folder: `a_path` on one, `b_path` on the other."""

    def __init__(self, root, a_path, b_path):
        self.a = Instance("A", os.path.join(root, "syncthing-a"), a_path)
        self.b = Instance("B", os.path.join(root, "syncthing-b"), b_path)
        self.a.configure(self.b)
        self.b.configure(self.a)

    def start(self):
        self.a.launch()
        self.b.launch()
        self.a.wait_ready()
        self.b.wait_ready()
        self.wait_connected()

    def wait_connected(self):
        self._poll("the two syncthings to connect",
                   lambda: self.a.connected_to(self.b) and self.b.connected_to(self.a),
                   START_SECONDS)

    def scan(self):
        self.a.scan()
        self.b.scan()

    def in_sync(self):
        return (self.a.settled_with(self.b) and self.b.settled_with(self.a)
                and folder_files(self.a.path) == folder_files(self.b.path))

    def _stays_in_sync(self):
        # Once is not enough: an index update may still be on its way.
        if not self.in_sync():
            return False
        time.sleep(0.5)
        return self.in_sync()

    def scan_and_wait_in_sync(self):
        """Scans both sides, then waits until both are idle with nothing to
        pull and hold the same files, twice in a row half a second apart."""
        self.scan()
        self._poll("the folders to be in sync", self._stays_in_sync, SYNC_SECONDS)

    def pause(self):
        """Cuts the link, as when one computer is offline."""
        self.a.post("/rest/system/pause", device=self.b.device_id)
        self.b.post("/rest/system/pause", device=self.a.device_id)
        self._poll("the two syncthings to part",
                   lambda: not self.a.connected_to(self.b) and not self.b.connected_to(self.a),
                   START_SECONDS)

    def resume(self):
        self.a.post("/rest/system/resume", device=self.b.device_id)
        self.b.post("/rest/system/resume", device=self.a.device_id)
        self.wait_connected()

    def stop(self):
        self.a.stop()
        self.b.stop()

    def _poll(self, what, probe, seconds):
        try:
            harness.poll_until(what, probe, seconds)
        except harness.HarnessError as error:
            raise harness.HarnessError("%s\n--- syncthing A:\n%s--- syncthing B:\n%s"
                                       % (error, self.a.log_tail(), self.b.log_tail()))
