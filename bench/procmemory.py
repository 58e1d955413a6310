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
