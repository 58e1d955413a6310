"""Memory of a running process, as the benchmark scripts read it from /proc."""


def status_kib(pid, field):
    """A KiB figure of /proc/<pid>/status ("VmRSS", "VmHWM"); 0 once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def rss_kib(pid):
    """The process's resident memory in KiB."""
    return status_kib(pid, "VmRSS")


def peak_kib(pid):
    """The process's peak resident memory in KiB."""
    return status_kib(pid, "VmHWM")


def anon_kib(pid):
    """The process's resident anonymous memory in KiB: its heap and stacks, without the file pages
    the kernel may take back and read again at any time."""
    return status_kib(pid, "RssAnon")


def pss_kib(pid):
    """The process's proportional set size in KiB (/proc/<pid>/smaps_rollup): each page shared with
    other processes counted in part, so the figures of several processes add up; 0 once it is gone."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
