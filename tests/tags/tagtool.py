#!/usr/bin/python3
"""Independent tagging and reading for the tag tests, with mutagen.

tag KIND FILE COVER KEY=VALUE...  adds the fields (ogg, opus, ape) and the JPEG front cover
                                   (ogg, opus, ape, wav, aiff) the way other programs write them;
                                   ape also tags WavPack files.
dump FILE PICTURE                 prints title=... and writes the first picture's bytes.
"""
import base64
import sys

import mutagen
from mutagen.aiff import AIFF
from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.flac import Picture
from mutagen.id3 import APIC, ID3
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE


def tag(kind, path, cover, fields):
    image = open(cover, "rb").read()
    if kind in ("ogg", "opus"):
        f = OggVorbis(path) if kind == "ogg" else OggOpus(path)
        for key, value in fields.items():
            f[key] = [value]
        pic = Picture()
        pic.type, pic.mime, pic.desc, pic.data = 3, "image/jpeg", "front", image
        f["metadata_block_picture"] = [base64.b64encode(pic.write()).decode("ascii")]
        f.save()
    elif kind == "ape":
        f = APEv2()
        names = {"title": "Title", "artist": "Artist", "album": "Album", "date": "Year",
                 "genre": "Genre", "comment": "Comment", "tracknumber": "Track"}
        for key, value in fields.items():
            f[names[key]] = value
        f["Cover Art (Front)"] = APEValue(b"front.jpg\0" + image, BINARY)
        f.save(path)
    elif kind in ("wav", "aiff"):
        f = WAVE(path) if kind == "wav" else AIFF(path)
        if f.tags is None:
            f.add_tags()
        f.tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="front", data=image))
        f.save()
    else:
        raise SystemExit("unknown kind " + kind)


def dump(path, picture_path):
    f = mutagen.File(path)
    title, picture = None, b""
    if isinstance(f, OggVorbis):
        title = (f.get("title") or [None])[0]
        blocks = f.get("metadata_block_picture") or []
        if blocks:
            picture = Picture(base64.b64decode(blocks[0])).data
    elif f is not None and f.tags is not None and isinstance(f.tags, ID3):
        if "TIT2" in f.tags:
            title = str(f.tags["TIT2"])
        apics = f.tags.getall("APIC")
        if apics:
            picture = apics[0].data
    if title is None:
        try:
            ape = APEv2(path)
            title = str(ape["Title"]) if "Title" in ape else None
            if "Cover Art (Front)" in ape:
                picture = ape["Cover Art (Front)"].value.split(b"\0", 1)[1]
        except Exception:
            pass
    print("title=" + (title or ""))
    open(picture_path, "wb").write(picture)


if __name__ == "__main__":
    if sys.argv[1] == "tag":
        tag(sys.argv[2], sys.argv[3], sys.argv[4], dict(a.split("=", 1) for a in sys.argv[5:]))
    else:
        dump(sys.argv[2], sys.argv[3])
