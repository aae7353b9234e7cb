// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the neutral tag record with TagLib, one routine per tag family, through
// descriptors this module opens and checks itself.
#include "tags/TagCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <exception>
#include <utility>

#include "FFmpegDecInterface.h"
#include "base/File.h"
#include "base/Paths.h"
#include "base/PluginLibrary.h"
#include "tags/FdStream.h"
#include "tags/OggComments.h"

namespace vlk::tags {
namespace {

using TagLib::ByteVector;
using TagLib::PropertyMap;
using TagLib::String;
using TagLib::StringList;

constexpr std::array<const char*, 6> kReplayGainKeys{
    "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
    "REPLAYGAIN_ALBUM_PEAK", "R128_TRACK_GAIN",       "R128_ALBUM_GAIN"};
// MP4 keeps gain fields as iTunes free-form atoms named in lower case.
constexpr const char* kItunesPrefix = "----:com.apple.iTunes:";

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
constexpr std::array<const char*, 7> kMusicBrainzKeys{
    "MUSICBRAINZ_TRACKID",       "MUSICBRAINZ_ALBUMID",        "MUSICBRAINZ_ARTISTID",
    "MUSICBRAINZ_ALBUMARTISTID", "MUSICBRAINZ_RELEASEGROUPID", "MUSICBRAINZ_WORKID",
    "MUSICBRAINZ_RELEASETRACKID"};

// A METADATA_BLOCK_PICTURE is one FLAC metadata block, whose length field has 24 bits.
constexpr size_t kVorbisPictureLimit = (size_t(1) << 24) - 64;

std::string Utf8(const String& s) {
    return s.to8Bit(true);
}
String FromUtf8(const std::string& s) {
    return String(s, String::UTF8);
}

std::string Joined(const StringList& values) {
    std::string out;
    for (const auto& v : values) {
        if (v.isEmpty()) continue;
        if (!out.empty()) out += "; ";
        out += Utf8(v);
    }
    return out;
}

unsigned Number(const std::string& text) {
    unsigned n = 0;
    const char* first = text.data();
    while (first < text.data() + text.size() && *first == ' ') ++first;
    std::from_chars(first, text.data() + text.size(), n);
    return n;
}

// "3/12" as ID3v2 and APEv2 write it, or a bare "3".
void NumberPair(const std::string& text, unsigned& number, unsigned& total) {
    number = Number(text);
    if (const auto slash = text.find('/'); slash != std::string::npos) {
        if (const unsigned t = Number(text.substr(slash + 1))) total = t;
    }
}

std::string Pair(unsigned number, unsigned total, bool withTotal) {
    if (number == 0) return {};
    std::string s = std::to_string(number);
    if (withTotal && total != 0) s += "/" + std::to_string(total);
    return s;
}

// Fills the record's empty fields from a property map; a later, weaker tag never overrides an
// earlier one.
void Merge(const PropertyMap& map, TagRecord& r) {
    auto take = [&](const char* key, std::string& field) {
        if (!field.empty()) return;
        if (const auto it = map.find(key); it != map.end()) field = Joined(it->second);
    };
    take("TITLE", r.title);
    take("ARTIST", r.artist);
    take("ALBUM", r.album);
    take("ALBUMARTIST", r.albumArtist);
    // A date is one value: a tag that states it twice (ID3v2.3's TYER beside a TDRC, say) gives
    // it once. Some FLAC and Vorbis writers name it YEAR.
    for (const char* key : {"DATE", "YEAR"}) {
        const auto it = map.find(key);
        if (!r.date.empty() || it == map.end()) continue;
        for (const auto& value : it->second) {
            if (!value.isEmpty()) {
                r.date = Utf8(value);
                break;
            }
        }
    }
    take("GENRE", r.genre);
    take("COMMENT", r.comment);
    take("DESCRIPTION", r.comment);  // where ffmpeg and others put a Vorbis comment's comment
    take("COMPOSER", r.composer);
    take("LYRICS", r.lyrics);
    std::string text;
    if (r.track == 0) {
        take("TRACKNUMBER", text);
        NumberPair(text, r.track, r.trackTotal);
        text.clear();
    }
    if (r.trackTotal == 0) {
        take("TRACKTOTAL", text);
        if (text.empty()) take("TOTALTRACKS", text);
        r.trackTotal = Number(text);
        text.clear();
    }
    if (r.disc == 0) {
        take("DISCNUMBER", text);
        NumberPair(text, r.disc, r.discTotal);
        text.clear();
    }
    if (r.discTotal == 0) {
        take("DISCTOTAL", text);
        if (text.empty()) take("TOTALDISCS", text);
        r.discTotal = Number(text);
    }
    auto takeKeyed = [&](const auto& keys, auto& list) {
        for (const char* key : keys) {
            bool present = false;
            for (const auto& [k, v] : list) present = present || k == key;
            std::string value;
            if (!present) take(key, value);
            if (!value.empty()) list.emplace_back(key, value);
        }
    };
    takeKeyed(kReplayGainKeys, r.replayGain);
    takeKeyed(kMusicBrainzKeys, r.musicBrainz);
}

std::vector<uint8_t> Bytes(const ByteVector& v) {
    return std::vector<uint8_t>(v.data(), v.data() + v.size());
}
ByteVector Vector(const std::vector<uint8_t>& v) {
    return ByteVector(reinterpret_cast<const char*>(v.data()), unsigned(v.size()));
}

std::string MimeOf(const std::vector<uint8_t>& d) {
    if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return "image/jpeg";
    if (d.size() >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return "image/png";
    if (d.size() >= 3 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') return "image/gif";
    return "image/jpeg";
}

void ReadId3v2Pictures(TagLib::ID3v2::Tag* tag, TagRecord& r) {
    for (auto* frame : tag->frameList("APIC")) {
        auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!apic || apic->picture().isEmpty()) continue;
        TagPicture p;
        p.type = int(apic->type());
        p.data = Bytes(apic->picture());
        p.mime = apic->mimeType().isEmpty() ? MimeOf(p.data) : Utf8(apic->mimeType());
        p.description = Utf8(apic->description());
        r.pictures.push_back(std::move(p));
    }
}

void ReadId3v2(TagLib::ID3v2::Tag* tag, TagRecord& r) {
    Merge(tag->properties(), r);
    ReadId3v2Pictures(tag, r);
}

std::string ReadMpeg(FdStream& s, TagRecord& r) {
    TagLib::MPEG::File f(&s, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!f.isValid()) return "the tags could not be read";
    if (f.hasID3v2Tag()) ReadId3v2(f.ID3v2Tag(), r);
    if (f.hasAPETag()) Merge(f.APETag()->properties(), r);
    if (f.hasID3v1Tag()) Merge(f.ID3v1Tag()->properties(), r);
    return {};
}

void ReadFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, TagRecord& r) {
    for (const auto* pic : pictures) {
        if (pic->data().isEmpty()) continue;
        TagPicture p;
        p.type = int(pic->type());
        p.data = Bytes(pic->data());
        p.mime = pic->mimeType().isEmpty() ? MimeOf(p.data) : Utf8(pic->mimeType());
        p.description = Utf8(pic->description());
        r.pictures.push_back(std::move(p));
    }
}

// Vorbis comments, as Ogg Vorbis, Opus and FLAC carry them, pictures included.
void ReadXiph(TagLib::Ogg::XiphComment* tag, TagRecord& r) {
    if (!tag) return;
    Merge(tag->properties(), r);
    ReadFlacPictures(tag->pictureList(), r);
}

// Ogg Vorbis and Opus files: their one comment packet, read by our own bounded reader.
std::string ReadOgg(int fd, OggCodec codec, const TagLimits& limits, TagRecord& r) {
    OggComments comments = ReadOggComments(fd, codec, limits);
    if (!comments.valid) return "the tags could not be read";
    PropertyMap map;
    TagLib::List<TagLib::FLAC::Picture*> pictures;
    for (auto& [key, value] : comments.fields) {
        if (key == "METADATA_BLOCK_PICTURE") {
            auto* picture = new TagLib::FLAC::Picture;
            if (picture->parse(
                    ByteVector::fromBase64(ByteVector(value.data(), unsigned(value.size()))))) {
                pictures.append(picture);
            } else {
                delete picture;
            }
            continue;
        }
        map[FromUtf8(key)].append(FromUtf8(value));
        std::string().swap(value);
    }
    Merge(map, r);
    ReadFlacPictures(pictures, r);
    for (auto* picture : pictures) delete picture;
    return comments.warning;
}

std::string ReadFlac(FdStream& s, TagRecord& r) {
    TagLib::FLAC::File f(&s, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!f.isValid()) return "the tags could not be read";
    if (f.hasXiphComment()) ReadXiph(f.xiphComment(), r);
    // Covers are PICTURE blocks of their own in FLAC, beside the comments.
    ReadFlacPictures(f.pictureList(), r);
    if (f.hasID3v2Tag()) ReadId3v2(f.ID3v2Tag(), r);
    return {};
}

std::string ReadMp4(FdStream& s, TagRecord& r) {
    TagLib::MP4::File f(&s, false);
    if (!f.isValid()) return "the tags could not be read";
    TagLib::MP4::Tag* tag = f.tag();
    if (!tag) return {};
    Merge(tag->properties(), r);
    // Older TagLib leaves the gain atoms out of the properties.
    for (const char* key : kReplayGainKeys) {
        const auto item = tag->item(kItunesPrefix + Lower(key));
        const bool known = std::any_of(r.replayGain.begin(), r.replayGain.end(),
                                       [key](const auto& field) { return field.first == key; });
        if (!known && item.isValid() && !item.toStringList().isEmpty())
            r.replayGain.emplace_back(key, Utf8(item.toStringList().front()));
    }
    // MP4 covers carry only their image format; a cover is the front cover.
    for (const auto& art : tag->item("covr").toCoverArtList()) {
        if (art.data().isEmpty()) continue;
        TagPicture p;
        p.data = Bytes(art.data());
        p.mime = art.format() == TagLib::MP4::CoverArt::PNG   ? "image/png"
                 : art.format() == TagLib::MP4::CoverArt::GIF ? "image/gif"
                                                              : MimeOf(p.data);
        r.pictures.push_back(std::move(p));
    }
    return {};
}

std::string ReadAiff(FdStream& s, TagRecord& r) {
    TagLib::RIFF::AIFF::File f(&s, false);
    if (!f.isValid()) return "the tags could not be read";
    if (f.hasID3v2Tag()) ReadId3v2(f.tag(), r);
    return {};
}

// APEv2 keeps covers as binary items: a description, a zero byte, then the image.
constexpr std::array<std::pair<const char*, int>, 3> kApeCoverKeys{
    {{"COVER ART (FRONT)", 3}, {"COVER ART (BACK)", 4}, {"COVER ART (OTHER)", 0}}};

void ReadApeTag(TagLib::APE::Tag* tag, TagRecord& r) {
    Merge(tag->properties(), r);
    const auto& items = tag->itemListMap();
    for (const auto& [key, type] : kApeCoverKeys) {
        const auto it = items.find(key);
        if (it == items.end() || it->second.type() != TagLib::APE::Item::Binary) continue;
        const ByteVector value = it->second.binaryData();
        const int zero = value.find(ByteVector(1, '\0'));
        if (zero < 0 || unsigned(zero) + 1 >= value.size()) continue;
        TagPicture p;
        p.type = type;
        p.description = Utf8(String(value.mid(0, unsigned(zero)), String::UTF8));
        p.data = Bytes(value.mid(unsigned(zero) + 1));
        p.mime = MimeOf(p.data);
        r.pictures.push_back(std::move(p));
    }
}

// Monkey's Audio and WavPack files: an APEv2 tag, maybe an ID3v1 tag after it.
template <class ApeTaggedFile>
std::string ReadApeTagged(FdStream& s, TagRecord& r) {
    ApeTaggedFile f(&s, false);
    if (!f.isValid()) return "the tags could not be read";
    if (f.hasAPETag()) ReadApeTag(f.APETag(), r);
    if (f.hasID3v1Tag()) Merge(f.ID3v1Tag()->properties(), r);
    return {};
}

// A WAV file that also answers where its chunks are: TagLib keeps that to subclasses.
class WavChunks : public TagLib::RIFF::WAV::File {
  public:
    using TagLib::RIFF::WAV::File::File;

    // The broadcast extension's origination date, "yyyy-mm-dd", or empty. The field is ten
    // characters after the description, originator and its reference (256 + 32 + 32 bytes); its
    // standard allows any of - _ : space . between the numbers.
    std::string OriginationDate() {
        constexpr unsigned kDateAt = 320, kDateSize = 10;
        for (unsigned i = 0; i < chunkCount(); ++i) {
            if (chunkName(i) != "bext" || chunkDataSize(i) < kDateAt + kDateSize) continue;
            seek(chunkOffset(i) + kDateAt);
            const ByteVector d = readBlock(kDateSize);
            if (d.size() != kDateSize) return {};
            const auto digits = [&](unsigned from, unsigned n) {
                for (unsigned k = from; k < from + n; ++k)
                    if (d[k] < '0' || d[k] > '9') return false;
                return true;
            };
            // Writers that know no date leave zeros.
            if (!digits(0, 4) || !digits(5, 2) || !digits(8, 2) || d.startsWith("0000")) return {};
            std::string date(d.data(), kDateSize);
            date[4] = date[7] = '-';
            return date;
        }
        return {};
    }
};

// Tags TagLib has no reader for here (Matroska, WebM), as FFmpeg's demuxer reads them through
// our plug-in. Keys become the ones Merge knows; each value and all of them together are held to
// the limits as they come, and nothing else of the file is kept.
struct FfmpegTags {
    PropertyMap map;
    const TagLimits* limits = nullptr;
    uint64_t text = 0;
    bool cut = false;

    static int32_t Take(void* opaque, const char* key, const char* value) noexcept {
        try {
            auto& t = *static_cast<FfmpegTags*>(opaque);
            const size_t size = std::strlen(value);
            if (size > t.limits->text) {
                t.cut = true;
                return 0;
            }
            t.text += size;
            if (t.text > t.limits->allText) {
                t.cut = true;
                return 1;
            }
            String name = String(key, String::UTF8).upper();
            // FFmpeg's names for the fields it knows; the release or recording date only stands
            // in for a DATE the file does not state.
            if (name == "TRACK") name = "TRACKNUMBER";
            if (name == "DISC") name = "DISCNUMBER";
            if (name == "ALBUM_ARTIST") name = "ALBUMARTIST";
            if (name == "DATE_RELEASED" || name == "DATE_RECORDED") name = "YEAR";
            t.map.insert(name, StringList(String(value, String::UTF8)));
            return 0;
        } catch (...) {
            return 1;
        }
    }
};

std::string ReadThroughFfmpeg(int fd, const TagLimits& limits, TagRecord& r) {
    const PluginLibrary lib("FFmpegDec");
    FFDEC_TAGS read = nullptr;
    if (!lib.IsLoaded() || !lib.Resolve("ffdecTags", read)) return "the tags could not be read";
    FfmpegTags tags;
    tags.limits = &limits;
    // The plug-in opens the very file this descriptor holds, not whatever the path names now.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (read(path.c_str(), &FfmpegTags::Take, &tags, nullptr, nullptr) != FFDEC_OK)
        return "the tags could not be read";
    Merge(tags.map, r);
    return tags.cut ? "tag items larger than allowed were left out" : "";
}

std::string ReadWav(FdStream& s, TagRecord& r) {
    WavChunks f(&s, false);
    if (!f.isValid()) return "the tags could not be read";
    if (f.hasID3v2Tag()) ReadId3v2(f.ID3v2Tag(), r);
    if (f.hasInfoTag()) {
        const TagLib::RIFF::Info::Tag* info = f.InfoTag();
        PropertyMap map;
        auto field = [&](const char* id, const char* key) {
            const String value = info->fieldText(id);
            if (!value.isEmpty()) map.insert(key, StringList(value));
        };
        field("INAM", "TITLE");
        field("IART", "ARTIST");
        field("IPRD", "ALBUM");
        field("ICMT", "COMMENT");
        field("IGNR", "GENRE");
        field("ICRD", "DATE");
        field("IPRT", "TRACKNUMBER");
        field("ITRK", "TRACKNUMBER");
        Merge(map, r);
    }
    // Recorders state the day a take was made here and nowhere else; a tag's date comes first.
    if (r.date.empty()) r.date = f.OriginationDate();
    return {};
}

PropertyMap ToProperties(const TagRecord& r, bool slashPairs) {
    PropertyMap map;
    auto put = [&](const char* key, const std::string& value) {
        if (!value.empty()) map.insert(key, StringList(FromUtf8(value)));
    };
    put("TITLE", r.title);
    put("ARTIST", r.artist);
    put("ALBUM", r.album);
    put("ALBUMARTIST", r.albumArtist);
    put("DATE", r.date);
    put("GENRE", r.genre);
    put("COMMENT", r.comment);
    put("COMPOSER", r.composer);
    put("LYRICS", r.lyrics);
    put("TRACKNUMBER", Pair(r.track, r.trackTotal, slashPairs));
    put("DISCNUMBER", Pair(r.disc, r.discTotal, slashPairs));
    if (!slashPairs) {
        if (r.trackTotal) put("TRACKTOTAL", std::to_string(r.trackTotal));
        if (r.discTotal) put("DISCTOTAL", std::to_string(r.discTotal));
    }
    for (const auto& [k, v] : r.replayGain) put(k.c_str(), v);
    for (const auto& [k, v] : r.musicBrainz) put(k.c_str(), v);
    return map;
}

// Hands the pictures over to the tag: each picture's bytes are released once the tag holds
// them, so a large picture is not kept twice while the tag is written.
void AddId3v2Pictures(TagLib::ID3v2::Tag* tag, TagRecord& r) {
    for (auto& p : r.pictures) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setTextEncoding(String::UTF8);
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(p.type));
        frame->setMimeType(FromUtf8(p.mime));
        frame->setDescription(FromUtf8(p.description));
        frame->setPicture(Vector(p.data));
        std::vector<uint8_t>().swap(p.data);
        tag->addFrame(frame);  // the tag owns its frames
    }
}

// ID3v1 is added only when every value it would hold fits whole in its Latin-1 fields, so it
// never carries a cut or garbled copy of what the ID3v2 tag says.
bool FitsId3v1(const TagRecord& r) {
    for (const std::string* s : {&r.title, &r.artist, &r.album, &r.comment}) {
        const String value = FromUtf8(*s);
        if (!value.isLatin1() || value.size() > 28) return false;
    }
    return r.track < 256;
}

std::string WriteMpeg(FdStream& s, TagRecord& r) {
    TagLib::MPEG::File f(&s, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!f.isValid()) return "the tags could not be written";
    TagLib::ID3v2::Tag* v2 = f.ID3v2Tag(true);
    v2->setProperties(ToProperties(r, true));
    AddId3v2Pictures(v2, r);
    int kinds = TagLib::MPEG::File::ID3v2;
    if (FitsId3v1(r)) {
        TagLib::ID3v1::Tag* v1 = f.ID3v1Tag(true);
        v1->setTitle(FromUtf8(r.title));
        v1->setArtist(FromUtf8(r.artist));
        v1->setAlbum(FromUtf8(r.album));
        v1->setComment(FromUtf8(r.comment));
        v1->setGenre(FromUtf8(r.genre));
        v1->setYear(Number(r.date));
        v1->setTrack(r.track);
        kinds |= TagLib::MPEG::File::ID3v1;
    }
    if (!f.save(kinds, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                TagLib::File::DoNotDuplicate)) {
        return "the tags could not be written";
    }
    return {};
}

TagLib::FLAC::Picture* NewFlacPicture(const TagPicture& p) {
    auto* pic = new TagLib::FLAC::Picture;
    pic->setType(TagLib::FLAC::Picture::Type(p.type));
    pic->setMimeType(FromUtf8(p.mime));
    pic->setDescription(FromUtf8(p.description));
    pic->setData(Vector(p.data));
    return pic;
}

// The comments of an Ogg stream (Vorbis or Opus), pictures as METADATA_BLOCK_PICTURE.
template <class OggFile>
std::string WriteOgg(FdStream& s, const TagRecord& r) {
    OggFile f(&s, false);
    if (!f.isValid() || !f.tag()) return "the tags could not be written";
    TagLib::Ogg::XiphComment* tag = f.tag();
    tag->setProperties(ToProperties(r, false));
    std::string warning;
    for (const auto& p : r.pictures) {
        if (p.data.size() > kVorbisPictureLimit) {
            warning = "a picture too large for an Ogg comment was left out";
            continue;
        }
        tag->addPicture(NewFlacPicture(p));  // the comment owns its pictures
    }
    if (!f.save()) return "the tags could not be written";
    return warning;
}

// Vorbis comments and PICTURE blocks; an ID3 tag some tools put on FLAC files is not added.
std::string WriteFlac(FdStream& s, const TagRecord& r) {
    TagLib::FLAC::File f(&s, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!f.isValid()) return "the tags could not be written";
    TagLib::Ogg::XiphComment* tag = f.xiphComment(true);
    tag->setProperties(ToProperties(r, false));
    std::string warning;
    for (const auto& p : r.pictures) {
        if (p.data.size() > kVorbisPictureLimit) {
            warning = "a picture too large for a FLAC block was left out";
            continue;
        }
        f.addPicture(NewFlacPicture(p));  // the file owns its pictures
    }
    if (!f.save()) return "the tags could not be written";
    return warning;
}

// MP4 atoms; covers go into covr, which keeps only their image format (JPEG, PNG, GIF, BMP).
std::string WriteMp4(FdStream& s, const TagRecord& r) {
    TagLib::MP4::File f(&s, false);
    if (!f.isValid() || !f.tag()) return "the tags could not be written";
    TagLib::MP4::Tag* tag = f.tag();
    tag->setProperties(ToProperties(r, true));
    for (const char* key : kReplayGainKeys) tag->removeItem(kItunesPrefix + Lower(key));
    for (const auto& [key, value] : r.replayGain)
        tag->setItem(kItunesPrefix + Lower(key), TagLib::MP4::Item(StringList(FromUtf8(value))));
    TagLib::MP4::CoverArtList covers;
    for (const auto& p : r.pictures) {
        const auto format = p.mime == "image/png"   ? TagLib::MP4::CoverArt::PNG
                            : p.mime == "image/gif" ? TagLib::MP4::CoverArt::GIF
                            : p.mime == "image/bmp" ? TagLib::MP4::CoverArt::BMP
                                                    : TagLib::MP4::CoverArt::JPEG;
        covers.append(TagLib::MP4::CoverArt(format, Vector(p.data)));
    }
    if (!covers.isEmpty()) tag->setItem("covr", TagLib::MP4::Item(covers));
    if (!f.save()) return "the tags could not be written";
    return {};
}

// Readers of APEv2 take a cover's description for a file name and judge the image by its
// extension, so a description without one gets the extension of the picture's type.
std::string ApeDescription(const TagPicture& p) {
    const std::string ext = p.mime == "image/png"   ? ".png"
                            : p.mime == "image/gif" ? ".gif"
                                                    : ".jpg";
    const std::string lower = SplitPath(p.description).extension;
    if (lower == ".jpg" || lower == ".jpeg" || lower == ".png" || lower == ".gif")
        return p.description;
    return (p.description.empty() ? "cover" : p.description) + ext;
}

std::string WriteApe(FdStream& s, const TagRecord& r) {
    TagLib::APE::File f(&s, false);
    if (!f.isValid()) return "the tags could not be written";
    TagLib::APE::Tag* tag = f.APETag(true);
    tag->setProperties(ToProperties(r, true));
    for (const auto& p : r.pictures) {
        const char* key = p.type == 3   ? "COVER ART (FRONT)"
                          : p.type == 4 ? "COVER ART (BACK)"
                                        : "COVER ART (OTHER)";
        if (tag->itemListMap().contains(key)) continue;  // one picture per key
        ByteVector value = FromUtf8(ApeDescription(p)).data(String::UTF8);
        value.append('\0');
        value.append(Vector(p.data));
        // Readers match the cover keys in mixed case.
        const String mixed = p.type == 3   ? "Cover Art (Front)"
                             : p.type == 4 ? "Cover Art (Back)"
                                           : "Cover Art (Other)";
        tag->setItem(mixed, TagLib::APE::Item(mixed, value, true));
    }
    if (!f.save()) return "the tags could not be written";
    return {};
}

// What a RIFF INFO list cannot hold goes into an ID3v2 chunk, which then carries the whole
// record so that a reader of either sees consistent values.
bool NeedsId3Chunk(const TagRecord& r) {
    return !r.albumArtist.empty() || !r.composer.empty() || !r.lyrics.empty() || r.disc != 0 ||
           r.trackTotal != 0 || !r.replayGain.empty() || !r.musicBrainz.empty() ||
           !r.pictures.empty();
}

std::string WriteWav(FdStream& s, TagRecord& r) {
    TagLib::RIFF::WAV::File f(&s, false);
    if (!f.isValid()) return "the tags could not be written";
    TagLib::RIFF::Info::Tag* info = f.InfoTag();
    auto field = [&](const char* id, const std::string& value) {
        if (!value.empty()) info->setFieldText(id, FromUtf8(value));
    };
    field("INAM", r.title);
    field("IART", r.artist);
    field("IPRD", r.album);
    field("ICMT", r.comment);
    field("IGNR", r.genre);
    field("ICRD", r.date);
    field("IPRT", Pair(r.track, 0, false));
    TagLib::RIFF::WAV::File::TagTypes kinds = TagLib::RIFF::WAV::File::Info;
    if (NeedsId3Chunk(r)) {
        TagLib::ID3v2::Tag* v2 = f.ID3v2Tag();
        v2->setProperties(ToProperties(r, true));
        AddId3v2Pictures(v2, r);
        kinds = TagLib::RIFF::WAV::File::AllTags;
    }
    if (!f.save(kinds, TagLib::File::StripOthers, TagLib::ID3v2::v4))
        return "the tags could not be written";
    return {};
}

// An MP4 file may hold ALAC or AAC: it counts as lossy, so its ReplayGain values never travel.
bool Lossless(TagFormat format) {
    return format == TagFormat::Ape || format == TagFormat::Wav || format == TagFormat::Flac ||
           format == TagFormat::Aiff || format == TagFormat::WavPack ||
           format == TagFormat::OggFlac;
}

bool LooksLikeMp4(int fd) {
    char type[4];
    return ::pread(fd, type, 4, 4) == 4 && std::memcmp(type, "ftyp", 4) == 0;
}

// A file for the tags, opened without blocking (a FIFO put in its place cannot hang the
// worker) and refused unless it is a regular file with the identity given (none: any file);
// blocking again for the reads and writes.
File OpenTagFile(const std::string& path, int access, FileId identity) {
    File file = File::Adopt(::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file || ::fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (identity.inode != 0 && !(FileId{st.st_dev, st.st_ino} == identity))) {
        return {};
    }
    const int flags = ::fcntl(file.Descriptor(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Descriptor(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
    return file;
}

// The output is never opened through a link, except the scheduler's /proc/self/fd/N name for
// the temporary it holds open, which is one by nature and reaches that very file.
File OpenOutput(const std::string& path, FileId identity) {
    const int noFollow = path.starts_with("/proc/self/fd/") ? 0 : O_NOFOLLOW;
    return OpenTagFile(path, O_RDWR | noFollow, identity);
}

// Drops pictures past the limits; a reader may hand over more than its vetting let through
// (APE covers are binary items of any size).
std::string CapPictures(TagRecord& r, const TagLimits& limits) {
    uint64_t total = 0;
    const size_t before = r.pictures.size();
    std::erase_if(r.pictures, [&](const TagPicture& p) {
        if (p.data.size() > limits.picture || total + p.data.size() > limits.tag) return true;
        total += p.data.size();
        return false;
    });
    return r.pictures.size() == before ? std::string()
                                       : "pictures larger than allowed were left out";
}

// The bytes a tag of the given format would take for the record, at most: text as UTF-16 with
// its frame header, pictures with theirs.
uint64_t TextBytes(const TagRecord& r) {
    uint64_t n = 0;
    for (const std::string* s : {&r.title, &r.artist, &r.album, &r.albumArtist, &r.date, &r.genre,
                                 &r.comment, &r.composer, &r.lyrics}) {
        n += 2 * s->size() + 64;
    }
    for (const auto* list : {&r.replayGain, &r.musicBrainz}) {
        for (const auto& [k, v] : *list) n += 2 * (k.size() + v.size()) + 64;
    }
    return n + 256;  // numbers, header, ID3v1
}
uint64_t PictureBytes(const TagPicture& p) {
    return p.data.size() + 2 * (p.mime.size() + p.description.size()) + 64;
}

// Keeps the pictures, in order, that still fit in what the format can say about its size;
// the ID3v2 size field has 28 bits, and an APEv2 tag's 32.
std::string FitPictures(TagRecord& r, TagFormat format, const TagLimits& limits) {
    uint64_t room = 0;
    switch (format) {
        case TagFormat::Mpeg:
        case TagFormat::Wav:
            room = limits.id3v2;
            break;
        case TagFormat::Ape:
            room = 0xFFFFFFFFu;
            break;
        default:
            return {};
    }
    uint64_t used = TextBytes(r);
    const size_t before = r.pictures.size();
    std::erase_if(r.pictures, [&](const TagPicture& p) {
        if (used + PictureBytes(p) > room) return true;
        used += PictureBytes(p);
        return false;
    });
    return r.pictures.size() == before ? std::string()
                                       : "pictures the output's tag cannot hold were left out";
}

std::string Either(std::string first, std::string second) {
    return first.empty() ? second : first;
}

TagCopyResult WriteRecord(const TagCopyJob& job, TagRecord record) {
    TagCopyResult result;
    result.warning = FitPictures(record, job.outputFormat, *job.limits);
    const File fd = OpenOutput(job.output, job.outputIdentity);
    if (!fd) return {"the tags could not be written"};
    const std::string before = job.describe ? job.describe(job.output) : std::string();
    std::string warning;
    bool healthy = true;
    try {
        FdStream stream(fd.Descriptor(), true, job.output);
        switch (job.outputFormat) {
            case TagFormat::Mpeg:
                warning = WriteMpeg(stream, record);
                break;
            case TagFormat::OggVorbis:
                warning = WriteOgg<TagLib::Ogg::Vorbis::File>(stream, record);
                break;
            case TagFormat::Flac:
                warning = WriteFlac(stream, record);
                break;
            case TagFormat::Opus:
                warning = WriteOgg<TagLib::Ogg::Opus::File>(stream, record);
                break;
            case TagFormat::Mp4:
                warning = WriteMp4(stream, record);
                break;
            case TagFormat::Ape:
                warning = WriteApe(stream, record);
                break;
            case TagFormat::Wav:
                warning = WriteWav(stream, record);
                break;
            // Sources only: no target writes these.
            case TagFormat::Aiff:
            case TagFormat::WavPack:
            case TagFormat::OggFlac:
            case TagFormat::Matroska:
            case TagFormat::None:
                return {};
        }
        healthy = stream.Healthy();
    } catch (const std::exception&) {
        warning = "the tags could not be written";
    }
    result.warning = Either(warning, result.warning);
    // A write that failed half-way may have moved the audio; and whatever the tag code did, an
    // output our own reader no longer describes as before is not one to keep.
    if (!healthy || (job.describe && job.describe(job.output) != before)) {
        result.outputBroken = true;
        result.warning = "the output did not read back after its tags were written";
    }
    return result;
}

}  // namespace

bool TagRecord::Empty() const {
    return title.empty() && artist.empty() && album.empty() && albumArtist.empty() &&
           date.empty() && genre.empty() && comment.empty() && composer.empty() && lyrics.empty() &&
           track == 0 && trackTotal == 0 && disc == 0 && discTotal == 0 && replayGain.empty() &&
           musicBrainz.empty() && pictures.empty();
}

namespace {

std::string ReadSource(const std::string& path, FileId identity, TagFormat format,
                       TagRecord& record, const TagLimits& limits) {
    if (format == TagFormat::None) return {};
    const File fd = OpenTagFile(path, O_RDONLY, identity);
    if (!fd) return "the tags could not be read";
    try {
        if (format == TagFormat::OggVorbis || format == TagFormat::Opus ||
            format == TagFormat::OggFlac) {
            const OggCodec codec = format == TagFormat::Opus      ? OggCodec::Opus
                                   : format == TagFormat::OggFlac ? OggCodec::Flac
                                                                  : OggCodec::Vorbis;
            const std::string warning = ReadOgg(fd.Descriptor(), codec, limits, record);
            return Either(warning, CapPictures(record, limits));
        }
        if (format == TagFormat::Matroska) {
            const std::string warning = ReadThroughFfmpeg(fd.Descriptor(), limits, record);
            return Either(warning, CapPictures(record, limits));
        }
        TagVetting vetting = VetTags(fd.Descriptor(), format, limits);
        FdStream stream(fd.Descriptor(), false, path);
        stream.SetPatches(std::move(vetting.patches));
        std::string warning;
        switch (format) {
            case TagFormat::Mpeg:
                warning = ReadMpeg(stream, record);
                break;
            case TagFormat::Ape:
                warning = ReadApeTagged<TagLib::APE::File>(stream, record);
                break;
            case TagFormat::Wav:
                warning = ReadWav(stream, record);
                break;
            case TagFormat::Flac:
                warning = ReadFlac(stream, record);
                break;
            case TagFormat::Mp4:
                // The MPEG-4 audio kind also lists raw AAC, which has no atoms to hold tags.
                if (LooksLikeMp4(fd.Descriptor())) warning = ReadMp4(stream, record);
                break;
            case TagFormat::Aiff:
                warning = ReadAiff(stream, record);
                break;
            case TagFormat::WavPack:
                warning = ReadApeTagged<TagLib::WavPack::File>(stream, record);
                break;
            case TagFormat::OggVorbis:
            case TagFormat::Opus:
            case TagFormat::OggFlac:
            case TagFormat::Matroska:
            case TagFormat::None:
                break;
        }
        if (!stream.Healthy()) return "the tags could not be read";
        return Either(Either(warning, vetting.warning), CapPictures(record, limits));
    } catch (const std::exception&) {
    }
    return "the tags could not be read";
}

}  // namespace

std::string ReadTags(const std::string& path, TagFormat format, TagRecord& record,
                     const TagLimits& limits) {
    return ReadSource(path, {}, format, record, limits);
}

std::string WriteTags(const std::string& path, TagFormat format, const TagRecord& record,
                      const TagLimits& limits) {
    TagCopyJob job;
    job.output = path;
    job.outputFormat = format;
    job.limits = &limits;
    return WriteRecord(job, record).warning;
}

TagCopyResult CopyTags(const TagCopyJob& job) {
    TagRecord record;
    if (job.outputFormat == TagFormat::None) return {};
    if (job.sourceFormat == TagFormat::None && job.gains.empty()) return {};
    const std::string readWarning =
        job.copySource
            ? ReadSource(job.source, job.sourceIdentity, job.sourceFormat, record, *job.limits)
            : std::string();
    // A source's values stay only where they still describe the audio; measured ones replace
    // them.
    if (!(Lossless(job.sourceFormat) && Lossless(job.outputFormat)) || !job.gains.empty())
        record.replayGain = job.gains;
    if (record.Empty()) return {readWarning};
    TagCopyResult result = WriteRecord(job, std::move(record));
    if (!result.outputBroken) result.warning = Either(result.warning, readWarning);
    return result;
}

TagCopyResult RewriteGains(const TagCopyJob& job) {
    TagRecord record;
    if (job.outputFormat == TagFormat::None) return {};
    const std::string readWarning =
        ReadSource(job.output, job.outputIdentity, job.outputFormat, record, *job.limits);
    if (!readWarning.empty()) return {readWarning};
    record.replayGain = job.gains;
    return WriteRecord(job, std::move(record));
}

}  // namespace vlk::tags
