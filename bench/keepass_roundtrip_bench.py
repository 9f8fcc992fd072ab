"""Times the round trip of a vault of 10,000 entries through the real
keepassxc-cli: pivra-cli export --format keepass-xml, keepassxc-cli import,
keepassxc-cli export -f xml and -f csv, pivra-cli import of both, and checks
that the XML way gives back the same JSON Lines export.

    /usr/bin/python3 bench/keepass_roundtrip_bench.py build/bin/pivra-cli [COUNT]

The last line sums up the figures in seconds."""

import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
import pivra_vault as pv  # noqa: E402

PASSWORD = b"clave-maestra"
KDBX_PASSWORD = b"kdbx-clave"
SERVICES = [b"Gmail", b"Facebook", b"Paypal", b"www.ejemplo.es", b"sitio-\xc3\xb1and\xc3\xba.es"]


def rows(count):
    rnd = random.Random(10000)
    out = []
    for k in range(count):
        servicio = rnd.choice(SERVICES)
        out.append(pv.Row({
            "servicio": servicio, "usuario": b"usuario%d" % k, "email": b"u%d@example.org" % k,
            "password": bytes(rnd.choice(b"abcdefXYZ0123456789,;\"'<>&") for _ in range(16)),
            "creado": b"%02d/%02d/%04d" % (rnd.randint(1, 28), rnd.randint(1, 12),
                                            rnd.randint(2000, 2024)),
            "comentarios": b"comentario %d\nsegunda l\xc3\xadnea" % k,
            "pregunta": b"\xc2\xbfMascota?", "respuesta": b"Fido %d" % k,
        }, imagen=30))
    return out


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(label, figures, command, stdin=b""):
    """Runs a step; prints its wall time and its processor time (user and
    system), the latter unaffected by other work on the machine."""
    start, cpu = time.perf_counter(), cpu_of_children()
    result = subprocess.run(command, input=stdin, capture_output=True)
    figures[label] = time.perf_counter() - start
    cpu = cpu_of_children() - cpu
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (label, result.stderr.decode("utf-8", "replace")))
    print("%-28s %7.2f s wall %7.2f s cpu" % (label, figures[label], cpu))
    return result.stdout


def main():
    cli = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    keepassxc = shutil.which("keepassxc-cli")
    if keepassxc is None:
        sys.exit("keepassxc-cli is not installed (Debian package keepassxc)")
    work = tempfile.mkdtemp(prefix="pivra-keepass-bench-")
    try:
        users = os.path.join(work, "Pivra_config", "users")
        for name in ("ana", "bea", "cris"):
            os.makedirs(os.path.join(users, name, "bak"))
            with open(os.path.join(users, name, "data.ini"), "wb") as f:
                f.write(pv.data_ini(PASSWORD))
        with open(os.path.join(users, "ana", "vst.datc"), "wb") as f:
            f.write(pv.encrypt_vault(rows(count), PASSWORD))
        pivra = [cli, "--config", os.path.join(work, "Pivra_config")]
        ours, kdbx = os.path.join(work, "pivra.xml"), os.path.join(work, "prueba.kdbx")
        theirs_xml, theirs_csv = os.path.join(work, "keepassxc.xml"), os.path.join(work, "k.csv")
        line = PASSWORD + b"\n"
        figures = {}
        print("%d entries" % count)
        timed("pivra export keepass-xml", figures,
              pivra + ["export", "ana", "--format", "keepass-xml", "-o", ours], line)
        timed("keepassxc-cli import", figures,
              [keepassxc, "import", "-q", "-p", "-t", "100", ours, kdbx], (KDBX_PASSWORD + b"\n") * 2)
        with open(theirs_xml, "wb") as f:
            f.write(timed("keepassxc-cli export xml", figures,
                          [keepassxc, "export", "-q", "-f", "xml", kdbx], KDBX_PASSWORD + b"\n"))
        with open(theirs_csv, "wb") as f:
            f.write(timed("keepassxc-cli export csv", figures,
                          [keepassxc, "export", "-q", "-f", "csv", kdbx], KDBX_PASSWORD + b"\n"))
        timed("pivra import keepass-xml", figures,
              pivra + ["import", "bea", theirs_xml, "--format", "keepass-xml"], line)
        timed("pivra import keepassxc-csv", figures,
              pivra + ["import", "cris", theirs_csv, "--format", "keepassxc-csv"], line)
        same = (timed("pivra export jsonl (before)", figures, pivra + ["export", "ana"], line) ==
                timed("pivra export jsonl (after)", figures, pivra + ["export", "bea"], line))
        xml_trip = sum(figures[k] for k in ("pivra export keepass-xml", "keepassxc-cli import",
                                            "keepassxc-cli export xml", "pivra import keepass-xml"))
        pivra_part = figures["pivra export keepass-xml"] + figures["pivra import keepass-xml"]
        print("entries=%d xml_round_trip_s=%.2f pivra_share_s=%.2f csv_import_s=%.2f "
              "jsonl_equal=%s" % (count, xml_trip, pivra_part,
                                  figures["pivra import keepassxc-csv"], same))
        if not same:
            sys.exit(1)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
