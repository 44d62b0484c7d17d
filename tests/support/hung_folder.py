#!/usr/bin/python3
"""A folder whose reads and writes stop answering while a test says so, as a network folder
whose server has gone does: a FUSE file system that passes everything through to a backing
folder, except that while the control file exists every read and write waits (in the kernel,
for the program that made it) until the file is gone again. Opening, listing and the rest keep
answering.

    hung_folder.py BACKING MOUNTPOINT CONTROL EVENTS

Prints "mounted" on its standard output once the folder answers. Appends to EVENTS one line
per request that began to wait ("blocked read /name", "blocked write /name") and one per
listing of a folder ("readdir /"), so that a test can wait for the state it needs. Runs in
the foreground until it is killed; requests are served by threads of their own, so a request
that waits holds up no other.
"""

import errno
import os
import signal
import sys
import threading
import time

import fusepy


def being_killed(thread):
    """Whether SIGKILL waits for the thread (its own or its process's pending signals)."""
    try:
        with open("/proc/%d/status" % thread) as status:
            for line in status:
                if line.startswith(("SigPnd:", "ShdPnd:")) and int(line.split()[1], 16) & (
                        1 << (signal.SIGKILL - 1)):
                    return True
    except OSError:
        return True  # gone already
    return False


class HungFolder(fusepy.Operations):
    use_ns = True

    def __init__(self, backing, control, events):
        self.backing = backing
        self.control = control
        self.events = events
        self.events_lock = threading.Lock()

    def _full(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def _note(self, line):
        with self.events_lock:
            with open(self.events, "a") as out:
                out.write(line + "\n")

    def _wait_while_hung(self, what, path):
        if not os.path.exists(self.control):
            return
        self._note("blocked %s %s" % (what, path))
        caller = fusepy.fuse_get_context()[2]
        while os.path.exists(self.control):
            # Only a caller that is being killed gets away, as from a network folder whose
            # server has gone: a signal it handles (SIGTERM caught by the program) does not
            # end the wait, SIGKILL (or the end of its process) does.
            if fusepy._libfuse.fuse_interrupted() and being_killed(caller):
                raise fusepy.FuseOSError(errno.EINTR)
            time.sleep(0.01)

    def init(self, path):
        print("mounted", flush=True)

    def getattr(self, path, fh=None):
        st = os.lstat(self._full(path)) if fh is None else os.fstat(fh)
        attrs = {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size")}
        for key in ("st_atime", "st_mtime", "st_ctime"):
            attrs[key] = getattr(st, key + "_ns")
        return attrs

    def readdir(self, path, fh):
        self._note("readdir %s" % path)
        return [".", ".."] + os.listdir(self._full(path))

    def access(self, path, amode):
        if not os.access(self._full(path), amode):
            raise fusepy.FuseOSError(errno.EACCES)

    def open(self, path, flags):
        return os.open(self._full(path), flags & ~os.O_NONBLOCK)

    def create(self, path, mode, fi=None):
        return os.open(self._full(path), os.O_RDWR | os.O_CREAT, mode)

    def read(self, path, size, offset, fh):
        self._wait_while_hung("read", path)
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        self._wait_while_hung("write", path)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._full(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)

    def unlink(self, path):
        os.unlink(self._full(path))

    def rename(self, old, new):
        os.rename(self._full(old), self._full(new))

    def mkdir(self, path, mode):
        os.mkdir(self._full(path), mode)

    def rmdir(self, path):
        os.rmdir(self._full(path))

    def chmod(self, path, mode):
        os.chmod(self._full(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._full(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._full(path), ns=times)

    def statfs(self, path):
        st = os.statvfs(self._full(path))
        return {key: getattr(st, key) for key in (
            "f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
            "f_flag", "f_frsize", "f_namemax")}


def main():
    backing, mountpoint, control, events = sys.argv[1:5]
    # Every read and write reaches the file system (no page cache in between), as it reaches
    # the server of a network folder.
    fusepy.FUSE(HungFolder(backing, control, events), mountpoint, foreground=True,
                direct_io=True, fsname="tovi-hung")


if __name__ == "__main__":
    main()
