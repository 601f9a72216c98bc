"""The Python readers refuse a line beyond the bound once they reach it, not after the file."""

import pytest

import halvane

BOUND = 1048576
# More than a reader holds at once: reading further means reading the file to its end.
MOST_READ = 3 << 20


def bytes_read():
    """What this thread has read from files so far, as the system counts it."""
    with open("/proc/thread-self/io", encoding="ascii") as counters:
        for line in counters:
            key, value = line.split()
            if key == "rchar:":
                return int(value)
    raise AssertionError("no rchar in /proc/thread-self/io")


def sparse_file(path, head, size):
    """head, then NUL bytes to size that take no disk."""
    with open(path, "wb") as file:
        file.write(head)
        file.truncate(size)


@pytest.mark.parametrize("read, head, kind, line", [
    (halvane.read_series_file, b"", "series file", 1),
    (halvane.read_series_file, b"Multiple\r\n01.02.26 10:00:00\r\n", "series file", 3),
    (halvane.read_display_file, b"", "display file", 1),
    (halvane.read_display_file, b"Single\r\n3648\r\n", "display file", 3),
], ids=["SeriesAllNul", "SeriesNulAfterHeader", "DisplayAllNul", "DisplayNulAfterHeader"])
def test_a_line_beyond_the_bound_is_refused_before_the_file_is_read(tmp_path, read, head, kind,
                                                                   line):
    path = tmp_path / "hostile.txt"
    sparse_file(path, head, 2 << 30)
    before = bytes_read()
    with pytest.raises(halvane.FileError) as raised:
        read(path)
    assert bytes_read() - before < MOST_READ
    assert str(raised.value) == (
        f'Could not read the {kind} "{path}": line {line} is longer than {BOUND} bytes')


def test_a_long_line_of_digits_in_a_series_block_is_refused(tmp_path):
    path = tmp_path / "run.txt"
    path.write_bytes(b"Multiple\r\n01.02.26 10:00:00\r\nScan 0,\r\n" + b"7" * (3 << 20))
    with pytest.raises(halvane.FileError,
                       match=f"line 4 is longer than {BOUND} bytes"):
        halvane.read_series_file(path)
