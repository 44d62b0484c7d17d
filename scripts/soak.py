#!/usr/bin/python3
"""A soak run of the real program as an unattended grabber.

The program runs offscreen, its sound from a virtual card (a JACK server with the dummy driver,
paced in real time, and the demonstration beacon on it), capturing its window every few seconds
and uploading each picture to an FTP server on loopback, with the CSV file log and the UDP output
on. Along the way the FTP server is stopped and started again, made to stall (its process is
stopped, so connections are accepted and never answered) and made to refuse the login, and UDP
commands stop and start acquisition. At the end the program is ended with SIGTERM.

Checks, each reported; any failure makes the exit status 1:
- the program never crashed and never hung: while acquisition runs, spectrum lines keep coming
  by UDP and captures keep being made (a hang is reported with every thread's stack when gdb is
  there);
- every capture made while the server was healthy was uploaded, and uploads came back after
  every fault;
- every CSV line and every datagram is well formed (date, time, start, bin width, point count,
  that many finite levels, CR LF);
- STOP by UDP ends the lines, START brings them back;
- resident memory after the warm-up grew by less than the limit, and neither threads nor file
  descriptors leaked (the least count of the last healthy stretch against the first);
- the program exited with status 0 after SIGTERM, left no process behind and saved "LastUsed".

    soak.py --program build/ToviV2 --beacon build/tovi_demo_beacon --seconds 3600
"""

import argparse
import ctypes  # noqa: F401  (used in the device probe's child)
import fcntl
import json
import os
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FTP_SERVER = os.path.join(HERE, "..", "tests", "support", "ftp_server.py")
PYTHON = "/usr/bin/python3"  # the one with Debian's pyftpdlib
PCM_NAME = "Tovi soak beacon"
JACK_NAMES = 8  # the pool the sound tests share (tests/support/SoundRig.cpp)

# The fault cycle: (phase, seconds). Every fault is followed by a healthy stretch in which the
# uploads must come back; the cycle repeats until the run's time is up.
CYCLE = [
    ("healthy", 14),
    ("ftp-down", 7),
    ("healthy", 14),
    ("ftp-stall", 14),
    ("healthy", 14),
    ("ftp-refuse", 7),
    ("healthy", 14),
    ("acquisition-stopped", 6),
]
FINAL_HEALTHY = 14
SETTLE = 4.0  # seconds after a fault before uploads must work again
SETTLE_START = 12.0  # seconds of a healthy start before the first fault
UPLOAD_WITHIN = 5.0  # seconds from a capture to its upload's end
HANG_LIMIT = 20.0  # seconds without a line or a capture while acquisition runs


def log(text):
    print("soak: " + text, flush=True)


# --------------------------------------------------------------------------------------------
# Lines of the CSV file and the UDP output

DATE = re.compile(r"^\d\d/\d\d/\d{4} $")
CLOCK = re.compile(r"^\d\d:\d\d:\d\d:\d{3}$")


def line_fault(line):
    """What is wrong with one spectrum line (CR LF already taken off), or None."""
    fields = line.split(",")
    if len(fields) < 6:
        return "fewer than 6 fields"
    if not DATE.match(fields[0]) or not CLOCK.match(fields[1]):
        return "date or time malformed: %r %r" % (fields[0], fields[1])
    try:
        start, width, points = float(fields[2]), float(fields[3]), int(fields[4])
    except ValueError:
        return "start, bin width or point count malformed"
    if not (width > 0 and points > 0 and start == start):
        return "bin width %r or point count %r out of range" % (fields[3], fields[4])
    if len(fields) != 5 + points:
        return "%d levels for a point count of %d" % (len(fields) - 5, points)
    for value in fields[5:]:
        try:
            level = float(value)
        except ValueError:
            return "level %r is not a number" % value
        if level != level or level in (float("inf"), float("-inf")):
            return "level %r is not finite" % value
    return None


class LineCheck:
    def __init__(self, name):
        self.name = name
        self.lines = 0
        self.faults = []

    def take(self, line):
        self.lines += 1
        fault = line_fault(line)
        if fault and len(self.faults) < 20:
            self.faults.append("%s line %d: %s: %s" % (self.name, self.lines, fault, line[:100]))


class CsvFollower:
    """Reads what the file log appended since the last look; checks each complete line."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.rest = b""
        self.check = LineCheck("CSV")

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        self.offset += len(data)
        data = self.rest + data
        *complete, self.rest = data.split(b"\r\n")
        for raw in complete:
            try:
                self.check.take(raw.decode("ascii"))
            except UnicodeDecodeError:
                self.check.take("\x00not ASCII")


class UdpStation(threading.Thread):
    """Receives the UDP output and sends the commands."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.5)
        self.port = self.sock.getsockname()[1]
        self.check = LineCheck("UDP")
        self.last = None  # when the last datagram came
        self.count = 0
        self.lock = threading.Lock()
        self.running = True

    def run(self):
        while self.running:
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            with self.lock:
                self.count += 1
                self.last = time.monotonic()
                text = data.decode("ascii", "replace")
                if not text.endswith("\r\n"):
                    self.check.take("\x00no CR LF: " + text[-20:])
                else:
                    self.check.take(text[:-2])

    def send(self, port, text):
        self.sock.sendto(text.encode(), ("127.0.0.1", port))

    def since(self):
        with self.lock:
            return self.count, self.last


# --------------------------------------------------------------------------------------------
# The FTP server, which the run stops, stalls and restarts

class FtpServer:
    def __init__(self, folder):
        self.log = open(os.path.join(folder, "ftp.log"), "w")
        self.home = os.path.join(folder, "ftp-home")
        os.makedirs(self.home)
        self.port = 0
        self.proc = None
        self.password = None
        self.lock = threading.Lock()
        self.stored = []  # monotonic times of completed uploads
        self.failed_logins = 0

    def start(self, password="secret"):
        self.password = password
        for _ in range(50):
            self.proc = subprocess.Popen(
                [PYTHON, FTP_SERVER, "--user", "tovi", "--password", password,
                 "--home", self.home, "--port", str(self.port)],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
            line = self.proc.stdout.readline().decode()
            if line.startswith("PORT "):
                self.port = int(line.split()[1])
                threading.Thread(target=self._follow, args=(self.proc,), daemon=True).start()
                return
            self.proc.wait()
            time.sleep(0.2)  # the old server's port not free yet
        raise RuntimeError("the FTP server did not start on port %d" % self.port)

    def _follow(self, proc):
        for raw in proc.stderr:
            text = raw.decode("utf-8", "replace")
            with self.lock:
                self.log.write("%.1f %s" % (time.monotonic(), text))
                self.log.flush()
                if " STOR " in text and "completed=1" in text:
                    self.stored.append(time.monotonic())
                elif "failed login" in text:
                    self.failed_logins += 1

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGCONT)
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc = None

    def stall(self, on):
        if self.proc:
            os.killpg(self.proc.pid, signal.SIGSTOP if on else signal.SIGCONT)

    def uploads(self):
        with self.lock:
            return list(self.stored)


# --------------------------------------------------------------------------------------------
# The virtual sound card

class SoundCard:
    """A JACK dummy server under a name of the tests' pool, the beacon on it, an ALSA PCM."""

    def __init__(self, folder, beacon):
        self.folder = folder
        self.procs = []
        self.lock_fd = None
        self.name = self._take_name()
        conf = os.path.join(folder, "asound.conf")
        with open(conf, "w") as f:
            f.write('pcm."%s" {\n    type jack\n    capture_ports { 0 beacon:out }\n}\n' % PCM_NAME)
            f.write("pcm.default {\n    type jack\n    playback_ports { 0 system:playback_1 }\n}\n")
        self.env = dict(os.environ, ALSA_CONFIG_PATH=conf, JACK_DEFAULT_SERVER=self.name,
                        JACK_NO_START_SERVER="1", JACK_NO_AUDIO_RESERVATION="1")
        jack_log = open(os.path.join(folder, "jackd.log"), "w")
        self.procs.append(subprocess.Popen(
            ["jackd", "-n", self.name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512"],
            stdout=jack_log, stderr=subprocess.STDOUT, env=self.env, start_new_session=True,
            pass_fds=(self.lock_fd,)))
        beacon_log = open(os.path.join(folder, "beacon.log"), "w")
        for _ in range(100):
            proc = subprocess.Popen([beacon, self.name], stdout=subprocess.PIPE,
                                    stderr=beacon_log, env=self.env, start_new_session=True)
            # "ready" once its port plays; nothing (it ended) while the server is not up yet.
            ready, _, _ = select.select([proc.stdout], [], [], 10)
            if ready and proc.stdout.readline().strip() == b"ready":
                self.procs.append(proc)
                break
            proc.kill()
            proc.wait()
            time.sleep(0.2)
        else:
            raise RuntimeError("the beacon did not start; see " + folder)

    def _take_name(self):
        end = time.monotonic() + 120
        while time.monotonic() < end:
            for k in range(JACK_NAMES):
                path = "/tmp/tovi-jack-%d-%d.lock" % (os.getuid(), k)
                fd = os.open(path, os.O_RDWR | os.O_CREAT, 0o600)
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                except BlockingIOError:
                    os.close(fd)
                    continue
                self.lock_fd = fd
                return "tovi-test-%d" % k
            time.sleep(0.2)
        raise RuntimeError("every JACK server name of the pool stayed in use")

    def device_index(self):
        """PortAudio's index of the beacon's PCM, asked in a child process of its own."""
        probe = (
            "import ctypes, sys\n"
            "pa = ctypes.CDLL('libportaudio.so.2')\n"
            "class Info(ctypes.Structure):\n"
            "    _fields_ = [('structVersion', ctypes.c_int), ('name', ctypes.c_char_p)]\n"
            "pa.Pa_GetDeviceInfo.restype = ctypes.POINTER(Info)\n"
            "pa.Pa_Initialize()\n"
            "for i in range(pa.Pa_GetDeviceCount()):\n"
            "    if pa.Pa_GetDeviceInfo(i).contents.name.decode() == sys.argv[1]:\n"
            "        print(i)\n"
            "pa.Pa_Terminate()\n")
        for _ in range(50):
            out = subprocess.run([PYTHON, "-c", probe, PCM_NAME], env=self.env,
                                 capture_output=True, text=True, timeout=60).stdout.split()
            if out:
                return int(out[0])
            time.sleep(0.2)
        raise RuntimeError("PortAudio does not list %r" % PCM_NAME)

    def close(self):
        for proc in reversed(self.procs):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        if self.lock_fd is not None:
            os.close(self.lock_fd)


# --------------------------------------------------------------------------------------------
# The program

class Program:
    def __init__(self, folder, executable, env):
        self.folder = folder
        self.exe = os.path.join(folder, "ToviV2")
        shutil.copy2(executable, self.exe)
        self.env = dict(env, QT_QPA_PLATFORM="offscreen")
        self.proc = None

    def write_settings(self, device, ftp_port, udp_out, udp_in, capture_seconds, log_seconds):
        with open(os.path.join(self.folder, "ToviV2_LastUsed.ini"), "w") as f:
            f.write("[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=1\n"
                    "InCardNameW=%s\nDevIdInvW=%d\nIBoxIdW=0\n"
                    "QRSMode=5\nSpeed=4\nFRange=0\nVMId=800\n"
                    "CaptSet=1\nAutoCapt=1\nCaptInt=%d\nImgType=2\nCaptFile=%s\n"
                    "AutoActivate=1\nServer=127.0.0.1\nuserName=tovi\nPassword=secret\n"
                    "Directory=/\nFTPPort=%d\n"
                    "LogSetup=1\nAutoStartLog=1\nLogFileIntv=%d\nLogFileName=%s\n"
                    "IPAddress=127.0.0.1\nPortNumOut=%d\nPortNumIn=%d\n"
                    % (PCM_NAME, device, capture_seconds, os.path.join(self.folder, "qrss"),
                       ftp_port, log_seconds, os.path.join(self.folder, "tovilog.csv"),
                       udp_out, udp_in))

    def start(self):
        self.stderr = open(os.path.join(self.folder, "stderr.txt"), "w")
        self.proc = subprocess.Popen([self.exe, "-platform", "offscreen"], cwd=self.folder,
                                     stdout=self.stderr, stderr=subprocess.STDOUT, env=self.env,
                                     start_new_session=True)

    def alive(self):
        return self.proc.poll() is None

    def status(self):
        """Resident memory (kB), threads and open file descriptors, or None once it has gone."""
        try:
            with open("/proc/%d/status" % self.proc.pid) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
            fds = len(os.listdir("/proc/%d/fd" % self.proc.pid))
            return (int(fields["VmRSS"].split()[0]), int(fields["Threads"]), fds)
        except (OSError, KeyError, ValueError):
            return None

    def udp_ports(self):
        """The local ports of the IPv4 UDP sockets the program holds (from /proc)."""
        try:
            inodes = set()
            for fd in os.listdir("/proc/%d/fd" % self.proc.pid):
                target = os.readlink("/proc/%d/fd/%s" % (self.proc.pid, fd))
                if target.startswith("socket:["):
                    inodes.add(target[8:-1])
            ports = []
            with open("/proc/%d/net/udp" % self.proc.pid) as f:
                next(f)  # the heading
                for line in f:
                    fields = line.split()
                    if len(fields) > 9 and fields[9] in inodes:
                        ports.append(int(fields[1].split(":")[1], 16))
            return ports
        except (OSError, ValueError, StopIteration):
            return []

    def command_port(self, limit):
        """The port the system gave the command listener (its settings ask for port 0, so
        that no other process can take the port before the program binds it): before the
        program sends anything, its one UDP socket."""
        end = time.monotonic() + limit
        while self.alive() and time.monotonic() < end:
            ports = self.udp_ports()
            if ports:
                if len(ports) != 1:
                    raise RuntimeError("UDP sockets %s before any output" % ports)
                return ports[0]
            time.sleep(0.1)
        raise RuntimeError("no command listener within %d s of the start" % limit)

    def stacks(self):
        if not shutil.which("gdb"):
            return "(no gdb here for the stacks)"
        out = subprocess.run(["gdb", "-p", str(self.proc.pid), "-batch", "-ex",
                              "thread apply all bt 30"], capture_output=True, text=True,
                             timeout=120)
        return out.stdout[-20000:]

    def group_alive(self):
        try:
            os.killpg(self.proc.pid, 0)
            return True
        except ProcessLookupError:
            return False


# --------------------------------------------------------------------------------------------
# The run

class Captures:
    """Numbered captures beside the program: when each appeared; all but the newest removed."""

    NAME = re.compile(r"^qrss(\d+)\.png$")

    def __init__(self, folder):
        self.folder = folder
        self.seen = {}  # number -> monotonic time seen

    def poll(self):
        numbers = sorted(int(m.group(1)) for m in map(self.NAME.match, os.listdir(self.folder))
                         if m)
        now = time.monotonic()
        for n in numbers:
            self.seen.setdefault(n, now)
        for n in numbers[:-2]:  # the newest may still be being written
            try:
                os.remove(os.path.join(self.folder, "qrss%04d.png" % n))
            except FileNotFoundError:
                pass

    def last(self):
        return max(self.seen.values()) if self.seen else None


def median_of(samples, index, start, end):
    values = [s[1][index] for s in samples if start <= s[0] <= end]
    return statistics.median(values) if values else None


def least_of(samples, index, start, end):
    values = [s[1][index] for s in samples if start <= s[0] <= end]
    return min(values) if values else None


def run(args):
    failures = []
    folder = tempfile.mkdtemp(prefix="tovi-soak-")
    log("folder " + folder)
    card = SoundCard(folder, args.beacon)
    ftp = FtpServer(folder)
    station = UdpStation()
    program = None
    try:
        device = card.device_index()
        ftp.start()
        station.start()
        program = Program(folder, args.program, card.env)
        program.write_settings(device, ftp.port, station.port, 0, args.capture,
                               args.log_interval)
        captures = Captures(folder)
        csv = CsvFollower(os.path.join(folder, "tovilog.csv"))
        started = time.monotonic()
        program.start()
        command_port = program.command_port(60)

        # Commands are taken once start-up has ended; UDPSTART turns the output on.
        while station.since()[0] == 0:
            if not program.alive() or time.monotonic() - started > 60:
                raise RuntimeError("no UDP output within 60 s of the start")
            station.send(command_port, "UDPSTART")
            time.sleep(1)
        first_line = time.monotonic() - started
        log("first UDP line %.1f s after the start" % first_line)

        schedule = []  # (phase, start, end) in monotonic time
        t = time.monotonic() + SETTLE_START
        schedule.append(("start", time.monotonic(), t))
        baseline_from = started + args.warmup
        # Whole cycles only (at least one), then the last healthy stretch.
        cycle = sum(seconds for _, seconds in CYCLE)
        cycles = max(1, int((started + args.seconds - FINAL_HEALTHY - t) // cycle))
        # Stopping acquisition ends the file log for good (only its menu starts it again), so
        # the stops come in the second half of the run: the first half keeps the CSV file
        # growing, the second starts and ends the acquisition threads again and again.
        for index in range(cycles):
            for phase, seconds in CYCLE:
                if phase == "acquisition-stopped" and index < cycles // 2:
                    continue
                schedule.append((phase, t, t + seconds))
                t += seconds
        schedule.append(("healthy", t, t + FINAL_HEALTHY))
        log("%d cycles of %s (the stop in the second half only), then healthy/%d"
            % (cycles, " ".join("%s/%d" % c for c in CYCLE), FINAL_HEALTHY))

        samples = []  # (time, (rss, threads, fds))
        series = open(os.path.join(folder, "resources.csv"), "w")
        series.write("seconds,phase,rss_kb,threads,fds\n")
        stop_checks = []
        acquisition_on = True
        for phase, start, end in schedule:
            while time.monotonic() < start:
                time.sleep(0.05)
            log("%s for %.0f s" % (phase, end - start))
            if phase == "ftp-down":
                ftp.stop()
            elif phase == "ftp-stall":
                ftp.stall(True)
            elif phase == "ftp-refuse":
                ftp.stop()
                ftp.start(password="not-the-one")
            elif phase == "acquisition-stopped":
                station.send(command_port, "STOP")
                acquisition_on = False
                stopped_at = time.monotonic()
            while time.monotonic() < end:
                time.sleep(0.5)
                now = time.monotonic()
                if not program.alive():
                    raise RuntimeError("the program ended by itself (status %s)"
                                       % program.proc.returncode)
                status = program.status()
                if status:
                    samples.append((now, status))
                    series.write("%.1f,%s,%d,%d,%d\n" % ((now - started, phase) + status))
                    series.flush()
                captures.poll()
                csv.poll()
                count, last_line = station.since()
                if acquisition_on:
                    progress = max(last_line or 0, captures.last() or 0)
                    if now - progress > HANG_LIMIT:
                        failures.append("hang: no line and no capture for %.0f s in %s"
                                        % (now - progress, phase))
                        log("HANG; stacks:\n" + program.stacks())
                        raise RuntimeError("the program hung")
                elif now - stopped_at > 3 and last_line and last_line > stopped_at + 3:
                    stop_checks.append("a line came %.1f s after STOP"
                                       % (last_line - stopped_at))
            # Leave the fault
            if phase == "ftp-down":
                ftp.start()
            elif phase == "ftp-stall":
                ftp.stall(False)
            elif phase == "ftp-refuse":
                ftp.stop()
                ftp.start()
            elif phase == "acquisition-stopped":
                before = station.since()[0]
                station.send(command_port, "START")
                acquisition_on = True
                restart = time.monotonic()
                while station.since()[0] == before and time.monotonic() - restart < 30:
                    time.sleep(0.1)
                if station.since()[0] == before:
                    stop_checks.append("no line within 30 s of START")
                else:
                    log("lines again %.1f s after START" % (time.monotonic() - restart))
        failures.extend(stop_checks)

        # Uploads: each capture of a healthy stretch (after its settling time, with room for its
        # upload before the stretch ends) is matched with an upload completed soon after it.
        uploads = ftp.uploads()
        used = set()
        judged = missed = 0
        faults_recovered = []
        for index, (phase, start, end) in enumerate(schedule):
            if phase != "healthy":
                continue
            uploads_here = [u for u in uploads if start <= u <= end]
            # After any fault (a stop of acquisition too), captures and uploads come back.
            if index > 0 and schedule[index - 1][0] not in ("start", "healthy"):
                faults_recovered.append((schedule[index - 1][0], len(uploads_here)))
            for seen in sorted(captures.seen.values()):
                if not (start + SETTLE <= seen <= end - UPLOAD_WITHIN):
                    continue
                judged += 1
                match = next((i for i, u in enumerate(uploads)
                              if i not in used and seen - 1.5 <= u <= seen + UPLOAD_WITHIN), None)
                if match is None:
                    missed += 1
                else:
                    used.add(match)
        if judged == 0:
            failures.append("no capture fell in a healthy stretch")
        if missed:
            failures.append("%d of %d captures in healthy stretches were not uploaded"
                            % (missed, judged))
        for fault, count in faults_recovered:
            if count == 0:
                failures.append("no upload in the healthy stretch after %s" % fault)

        # Memory, threads and descriptors: the first healthy stretch after the warm-up against
        # the last one, with the file log on (before the first stop) and off (after it). The
        # warm-up runs the faults too, so that the allocator's pools have met every pattern of
        # use (two captures' pictures alive at once, say) before the baseline is taken.
        first_stop = next((s for p, s, e in schedule if p == "acquisition-stopped"), None)
        groups = {"log on": [], "log off": []}
        for phase, start, end in schedule:
            if phase == "healthy" and start >= baseline_from:
                on = first_stop is None or end <= first_stop
                groups["log on" if on else "log off"].append((start, end))
        resources = {}
        growth = None
        for name, stretches in groups.items():
            if len(stretches) < 2:
                continue
            first, last = stretches[0], stretches[-1]
            rss0, rss1 = median_of(samples, 0, *first), median_of(samples, 0, *last)
            threads0, threads1 = least_of(samples, 1, *first), least_of(samples, 1, *last)
            fds0, fds1 = least_of(samples, 2, *first), least_of(samples, 2, *last)
            if None in (rss0, rss1, threads0, threads1, fds0, fds1):
                failures.append("no samples of the program in the %s stretches" % name)
                continue
            grew = (rss1 - rss0) / rss0 * 100
            growth = grew if growth is None else max(growth, grew)
            resources[name] = {"minutes": round((last[1] - first[0]) / 60, 1),
                               "rss_kb": [rss0, rss1], "rss_growth_percent": round(grew, 3),
                               "threads_least": [threads0, threads1],
                               "fds_least": [fds0, fds1]}
            if grew >= args.rss_limit:
                failures.append("%s: resident memory grew %.2f %% (%d kB -> %d kB)"
                                % (name, grew, rss0, rss1))
            if threads1 > threads0:
                failures.append("%s: threads %d -> %d" % (name, threads0, threads1))
            if fds1 > fds0:
                failures.append("%s: file descriptors %d -> %d" % (name, fds0, fds1))
        if not resources:
            failures.append("no two healthy stretches to compare")

        for check in (csv.check, station.check):
            failures.extend(check.faults)
        if csv.check.lines == 0:
            failures.append("the CSV file holds no line")

        # The end: SIGTERM, exit status 0, nothing left, LastUsed saved.
        settings = os.path.join(folder, "ToviV2_LastUsed.ini")
        saved_before = os.stat(settings).st_mtime_ns
        os.kill(program.proc.pid, signal.SIGTERM)
        try:
            status = program.proc.wait(60)
        except subprocess.TimeoutExpired:
            log("no exit 60 s after SIGTERM; stacks:\n" + program.stacks())
            failures.append("the program did not end within 60 s of SIGTERM")
            status = None
        if status is not None and status != 0:
            failures.append("exit status %d" % status)
        time.sleep(0.2)
        if program.group_alive():
            failures.append("processes of the program's group still run")
        if os.stat(settings).st_mtime_ns == saved_before:
            failures.append('"LastUsed" was not saved at the exit')
        csv.poll()

        # Resident memory every tenth of the run, to show how it settles.
        marks = []
        for k in range(11):
            at = started + (samples[-1][0] - started) * k / 10 if samples else started
            near = min(samples, key=lambda s: abs(s[0] - at), default=None)
            if near:
                marks.append([round(near[0] - started), near[1][0]])

        report = {
            "seconds": round(time.monotonic() - started),
            "warmup_s": args.warmup,
            "rss_kb_over_time": marks,
            "first_udp_line_s": round(first_line, 1),
            "phases": len(schedule),
            "captures": len(captures.seen),
            "uploads": len(uploads),
            "captures_judged": judged,
            "captures_missed": missed,
            "failed_logins_seen": ftp.failed_logins,
            "csv_lines": csv.check.lines,
            "udp_lines": station.check.lines,
            "resources": resources,
            "rss_kb_peak": max((s[1][0] for s in samples), default=None),
            "threads_end": samples[-1][1][1] if samples else None,
            "fds_end": samples[-1][1][2] if samples else None,
            "exit_status": status,
            "failures": failures,
        }
        log("report\n" + json.dumps(report, indent=1))
        if args.report:
            with open(args.report, "w") as f:
                json.dump(report, f, indent=1)
    except Exception as error:  # noqa: BLE001 -- the report says what broke
        failures.append("run broken: %s" % error)
        log("FAILED: %s" % error)
        if program and program.proc:
            tail = open(os.path.join(folder, "stderr.txt"), errors="replace").read()[-4000:]
            log("the program's output:\n" + tail)
    finally:
        station.running = False
        if program and program.proc and program.proc.poll() is None:
            try:
                os.killpg(program.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            program.proc.wait()
        ftp.stop()
        card.close()
        if failures or args.keep:
            log("kept " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    log("PASSED" if not failures else "FAILED:\n  " + "\n  ".join(failures))
    return 0 if not failures else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--beacon", required=True)
    parser.add_argument("--seconds", type=float, default=3600)
    parser.add_argument("--warmup", type=float, default=20,
                        help="seconds, faults included, before the resources' baseline")
    parser.add_argument("--capture", type=int, default=3, help="seconds between captures")
    parser.add_argument("--log-interval", type=int, default=0,
                        help="seconds between CSV lines (0: every line)")
    parser.add_argument("--rss-limit", type=float, default=1.0, help="percent")
    parser.add_argument("--report", help="write the report (JSON) here too")
    parser.add_argument("--keep", action="store_true", help="keep the run's folder")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
