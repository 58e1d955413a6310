/* Preloaded by bench/pay.py for its second run: fsync and fdatasync return at once, so that run
 * shows what a purchase costs beside the disk's flushes. */
int fsync(int fd) {
    (void)fd;
    return 0;
}

int fdatasync(int fd) {
    (void)fd;
    return 0;
}
