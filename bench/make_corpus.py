#!/usr/bin/env python3
"""make_corpus: writes an English text corpus for index_corpus and the peer programs.

    make_corpus.py OUT_DIR [--files N] [--bytes B] [--jobs J]

The text is the machine's own English manual pages (sections 1 to 8 of
/usr/share/man), rendered as plain text by man(1). Pages are taken largest
first (ties by path), with identical renderings kept once, until B bytes are
at hand.
That text is then cut, at line ends, into N files whose sizes vary around
B / N, written as OUT_DIR/DDD/NNNNN.txt (OUT_DIR is emptied first). The same
machine gives the same corpus; the defaults (13,106 files, 51 MB) are the
figures the indexing benchmarks are quoted at.
"""
import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import subprocess
import sys

MAN_ROOT = "/usr/share/man"
SEED = 20240611


def man_pages():
    pages = []
    for section in range(1, 9):
        folder = os.path.join(MAN_ROOT, "man%d" % section)
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                pages.append(path)
    # The largest pages first: they are the prose-rich ones, and the text
    # is at hand after the fewest renderings (many small pages are
    # generated boilerplate).
    pages.sort(key=lambda path: (-os.path.getsize(path), path))
    return pages


def render(path):
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="0")
    try:
        page = subprocess.run(["man", "-l", "-Tutf8", path], env=env, capture_output=True, timeout=60)
        text = subprocess.run(["col", "-bx"], input=page.stdout, env=env, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return ""
    lines = [line.strip() for line in text.stdout.decode("utf-8", "replace").splitlines()]
    # Runs of blank lines become one paragraph break.
    return re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip() + "\n"


def collect(total_bytes, jobs):
    seen = set()
    texts = []
    size = 0
    pages = man_pages()
    batch = jobs * 16
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for start in range(0, len(pages), batch):
            for text in pool.map(render, pages[start:start + batch]):
                data = text.encode("utf-8")
                digest = hashlib.sha1(data).digest()
                if len(data) < 200 or digest in seen:
                    continue
                seen.add(digest)
                texts.append(data)
                size += len(data)
            if size >= total_bytes:
                return texts
    sys.exit("make_corpus: only %d bytes of manual pages on this machine" % size)


def file_sizes(files, total_bytes):
    rng = random.Random(SEED)
    raw = [rng.lognormvariate(0, 0.8) for _ in range(files)]
    scale = total_bytes / sum(raw)
    return [max(64, int(r * scale)) for r in raw]


def main():
    parser = argparse.ArgumentParser(description="Writes an English text corpus of manual pages.")
    parser.add_argument("out")
    parser.add_argument("--files", type=int, default=13106)
    parser.add_argument("--bytes", type=int, default=51_000_000)
    parser.add_argument("--jobs", type=int, default=3)
    args = parser.parse_args()
    if args.files < 1 or args.bytes < args.files * 64:
        sys.exit("make_corpus: --files must be at least 1 and --bytes at least 64 per file")

    text = b"".join(collect(args.bytes, args.jobs))
    text = text[:text.find(b"\n", args.bytes) + 1 or len(text)]
    shutil.rmtree(args.out, ignore_errors=True)
    position = 0
    written = 0
    for index, size in enumerate(file_sizes(args.files, args.bytes)):
        end = min(len(text), position + size)
        # Cut after the next line end, so that no file starts mid-line.
        line_end = text.find(b"\n", end)
        end = len(text) if line_end < 0 or index == args.files - 1 else line_end + 1
        folder = os.path.join(args.out, "%03d" % (index // 1000))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "%05d.txt" % index), "wb") as out:
            out.write(text[position:end])
        written += end - position
        position = end
        if position >= len(text):
            break
    print("files %d bytes %d" % (index + 1, written))


if __name__ == "__main__":
    main()
