"""Memory of a running process, as the benchmark scripts read it from /proc."""


def rss_kib(pid):
    """The process's resident memory in KiB; 0 once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0
