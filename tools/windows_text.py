#!/usr/bin/env python3
"""Writes the text files that Windows users get beside the programs, with
CR LF line ends: README.txt (docs/README-windows.txt with the version put
in), peer-protocol.txt (docs/peer-protocol.md as plain text, so that it reads
well in Notepad) and minimal_peer.c; and in developer/, for those who write
a peer on the peer library, its README.txt (docs/README-developer.txt with
the version put in), peer-languages.txt (docs/peer-languages.md as plain
text), korvane_peer.h and both examples, minimal_peer.c and monitor.c.

    windows_text.py SOURCE_DIR OUT_DIR VERSION
"""

import os
import re
import sys
import textwrap

WIDTH = 78
# Plain ASCII, so that every editor shows the same text.
ASCII = {"\u2014": "--", "\u2013": "-", "\u00d7": "x", "\u2018": "'", "\u2019": "'",
         "\u201c": '"', "\u201d": '"', "\u2026": "..."}


def inline(text):
    """Markdown's inline marks dropped: code, emphasis, links, escapes."""
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    text = re.sub(r"`([^`]*)`", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\1", text)
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\1", text)
    return text.replace("\\|", "|")


def table(rows):
    cells = [[inline(c.strip()) for c in re.split(r"(?<!\\)\|", row.strip())[1:-1]]
             for row in rows if not re.fullmatch(r"\|[\s:|-]+\|", row.strip())]
    widths = [max(len(r[i]) for r in cells if i < len(r)) for i in range(len(cells[0]))]
    out = []
    if 2 + sum(widths) + 2 * (len(widths) - 1) > WIDTH:
        # Too wide for columns: each row as its first cell and, below it,
        # the others under their headings.
        header = cells[0]
        for row in cells[1:]:
            out.append("  " + row[0])
            for name, value in zip(header[1:], row[1:]):
                out.extend(textwrap.wrap(f"{name}: {value}", WIDTH, initial_indent="      ",
                                         subsequent_indent="        "))
        return out
    for n, row in enumerate(cells):
        out.append("  " + "  ".join(c.ljust(w) for c, w in zip(row, widths)).rstrip())
        if n == 0:
            out.append("  " + "  ".join("-" * w for w in widths))
    return out


def markdown_to_text(source):
    lines = source.splitlines()
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append(("    " + lines[i]).rstrip())
                i += 1
            i += 1
            continue
        if line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append(lines[i])
                i += 1
            out.extend(table(rows))
            continue
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            title = inline(heading.group(2))
            underline = {1: "=", 2: "-"}.get(len(heading.group(1)), "~")
            out.extend([title, underline * len(title)])
        else:
            out.append(inline(line))
        i += 1
    return "\n".join(out) + "\n"


def with_version(text, version):
    """The version put in, and the underline of any heading it lengthened."""
    lines = text.replace("@VERSION@", version).split("\n")
    for i in range(1, len(lines)):
        if re.fullmatch(r"=+|-+", lines[i]) and lines[i - 1].strip():
            lines[i] = lines[i][0] * len(lines[i - 1])
    return "\n".join(lines)


def write_crlf(path, text):
    for wide, narrow in ASCII.items():
        text = text.replace(wide, narrow)
    text.encode("ascii")  # fails on anything left over
    text = text.replace("\r\n", "\n")
    with open(path, "wb") as f:
        f.write(text.replace("\n", "\r\n").encode("ascii"))


def main():
    source, out, version = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    read = lambda name: open(os.path.join(source, name), encoding="utf-8").read()
    write_crlf(os.path.join(out, "README.txt"),
               with_version(read("docs/README-windows.txt"), version))
    write_crlf(os.path.join(out, "peer-protocol.txt"),
               markdown_to_text(read("docs/peer-protocol.md")))
    write_crlf(os.path.join(out, "minimal_peer.c"), read("docs/examples/minimal_peer.c"))

    developer = os.path.join(out, "developer")
    os.makedirs(developer, exist_ok=True)
    write_crlf(os.path.join(developer, "README.txt"),
               with_version(read("docs/README-developer.txt"), version))
    write_crlf(os.path.join(developer, "peer-languages.txt"),
               markdown_to_text(read("docs/peer-languages.md")))
    for name in ("peer_library/korvane_peer.h", "docs/examples/minimal_peer.c",
                 "docs/examples/monitor.c"):
        write_crlf(os.path.join(developer, os.path.basename(name)), read(name))


if __name__ == "__main__":
    main()
