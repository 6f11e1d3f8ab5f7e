#!/usr/bin/env python3
"""Prints what mutagen reads from an MP3's ID3 tag, one fact per line:
version, size, title, date, encoder, then one "chapter<TAB>start ms<TAB>end ms<TAB>title"
per chapter in table-of-contents order, walking from the top-level table
through any tables it lists."""
import sys

from mutagen.id3 import ID3, CTOCFlags


def main(path):
    tag = ID3(path)
    print("version\t%d.%d.%d" % tag.version)
    print("size\t%d" % tag.size)
    for key, name in (("TIT2", "title"), ("TDRC", "date"), ("TSSE", "encoder")):
        frame = tag.get(key)
        print("%s\t%s" % (name, frame.text[0] if frame is not None else ""))
    tocs = {toc.element_id: toc for toc in tag.getall("CTOC")}
    top = [toc for toc in tocs.values() if toc.flags & CTOCFlags.TOP_LEVEL]
    chapters = {chap.element_id: chap for chap in tag.getall("CHAP")}

    def listed(element):
        if element in tocs:
            for child in tocs[element].child_element_ids:
                yield from listed(child)
        else:
            yield element

    for element in (listed(top[0].element_id) if top else []):
        chap = chapters[element]
        title = chap.sub_frames.get("TIT2")
        print("chapter\t%d\t%d\t%s" % (chap.start_time, chap.end_time, title.text[0] if title else ""))


if __name__ == "__main__":
    main(sys.argv[1])
