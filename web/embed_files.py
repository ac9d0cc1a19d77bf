"""Writes the page's shipped files into a C++ source file, so that they are
part of the module from its first frame (web_files.h, kShippedFiles).

    embed_files.py OUT.cpp DIRECTORY-IN-THE-PAGE FILE...
"""

import os
import sys


def main():
    output, directory, files = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3:]
    lines = ["// The page's shipped files, written by web/embed_files.py.",
             '#include "web/web_files.h"', "", "namespace kobi {", "", "namespace {", ""]
    table = []
    for index, file in enumerate(files):
        with open(file, "rb") as source:
            data = source.read()
        name = os.path.basename(file)
        lines.append("// %s" % name)
        lines.append("constexpr unsigned char kFile%d[] = {" % index)
        for at in range(0, len(data), 24):
            lines.append("    " + ", ".join(str(byte) for byte in data[at:at + 24]) + ",")
        if not data:
            lines.append("    0,")
        lines.append("};")
        lines.append("")
        table.append('    {"%s/%s", kFile%d, %d},' % (directory, name, index, len(data)))
    lines += ["}  // namespace", "", "extern const ShippedFile kShippedFiles[] = {"] + table
    lines += ["    {nullptr, nullptr, 0},", "};", "", "}  // namespace kobi", ""]
    with open(output + ".new", "w") as out:
        out.write("\n".join(lines))
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
