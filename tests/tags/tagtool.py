#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Independent tagging and reading for the tag tests, with mutagen.

tag KIND FILE COVER KEY=VALUE...  adds the fields (ogg, opus, ape) and the JPEG front cover
                                   (ogg, opus, ape, wav, aiff) the way other programs write them;
                                   ape also tags WavPack files.
dump FILE PICTURE                 prints title=... and writes the first picture's bytes.
craft CASE FILE                   gives FILE (audio of its kind) the title "Kept" and one of the
                                   hostile tags the tag limits are there for (see craft()).
"""
import base64
import struct
import sys
import zlib

import mutagen
from mutagen.aiff import AIFF
from mutagen.flac import FLAC
from mutagen.mp4 import MP4, MP4Cover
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
    if isinstance(f, (OggVorbis, OggOpus)):
        title = (f.get("title") or [None])[0]
        blocks = f.get("metadata_block_picture") or []
        if blocks:
            picture = Picture(base64.b64decode(blocks[0])).data
    elif isinstance(f, FLAC):
        title = (f.get("title") or [None])[0]
        if f.pictures:
            picture = f.pictures[0].data
    elif isinstance(f, MP4):
        title = (f.tags.get("\xa9nam") or [None])[0] if f.tags else None
        covers = f.tags.get("covr") if f.tags else None
        if covers:
            picture = bytes(covers[0])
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


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_bomb(path, version):
    """A title and an APIC frame flagged as zlib-compressed that inflates to 200 MB."""
    picture = b"\x00image/jpeg\x00\x03\x00" + b"\0" * (200 << 20)
    packed = zlib.compress(picture, 9)
    if version == 3:
        body = struct.pack(">I", len(picture)) + packed
        apic = b"APIC" + struct.pack(">I", len(body)) + b"\x00\x80" + body
        title = b"TIT2" + struct.pack(">I", 5) + b"\x00\x00\x03Kept"
    else:
        body = synchsafe(len(picture)) + packed
        apic = b"APIC" + synchsafe(len(body)) + b"\x00\x09" + body
        title = b"TIT2" + synchsafe(5) + b"\x00\x00\x03Kept"
    frames = title + apic
    audio = open(path, "rb").read()
    open(path, "wb").write(b"ID3" + bytes([version, 0, 0]) + synchsafe(len(frames)) + frames +
                           audio)


def craft(case, path):
    """Cases: id3v23-bomb, id3v24-bomb (MP3); ogg-comment (a 3 MB comment); ogg-pictures,
    flac-pictures, wav-pictures, ape-text, mp4-cover (five 400 KB pictures, or a 3 MB text)."""
    picture = b"\xff\xd8\xff" + bytes(400 * 1024)
    if case in ("id3v23-bomb", "id3v24-bomb"):
        id3_bomb(path, 3 if case == "id3v23-bomb" else 4)
    elif case in ("ogg-comment", "ogg-pictures"):
        f = OggVorbis(path)
        f["title"] = ["Kept"]
        if case == "ogg-comment":
            f["comment"] = ["x" * (3 << 20)]
        else:
            blocks = []
            for i in range(5):
                pic = Picture()
                pic.type, pic.mime, pic.data = 3, "image/jpeg", picture
                blocks.append(base64.b64encode(pic.write()).decode("ascii"))
            f["metadata_block_picture"] = blocks
        f.save()
    elif case == "flac-pictures":
        f = FLAC(path)
        f["title"] = ["Kept"]
        for i in range(5):
            pic = Picture()
            pic.type, pic.mime, pic.data = 3, "image/jpeg", picture
            f.add_picture(pic)
        f.save()
    elif case == "wav-pictures":
        f = WAVE(path)
        f.add_tags()
        from mutagen.id3 import TIT2
        f.tags.add(TIT2(encoding=3, text="Kept"))
        for i in range(5):
            f.tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc=str(i), data=picture))
        f.save()
    elif case == "ape-text":
        f = APEv2()
        f["Title"] = "Kept"
        f["Comment"] = "x" * (3 << 20)
        f.save(path)
    elif case == "mp4-cover":
        f = MP4(path)
        f["\xa9nam"] = ["Kept"]
        f["covr"] = [MP4Cover(picture, MP4Cover.FORMAT_JPEG)] * 5
        f.save()
    else:
        raise SystemExit("unknown case " + case)


if __name__ == "__main__":
    if sys.argv[1] == "craft":
        craft(sys.argv[2], sys.argv[3])
        sys.exit(0)
    if sys.argv[1] == "tag":
        tag(sys.argv[2], sys.argv[3], sys.argv[4], dict(a.split("=", 1) for a in sys.argv[5:]))
    else:
        dump(sys.argv[2], sys.argv[3])
