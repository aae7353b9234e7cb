// SPDX-License-Identifier: GPL-3.0-or-later
// Describes an MPEG audio file (".mp3", ".mp2") by the header of its first frame, which comes
// after an ID3v2 tag when there is one (cover art makes such tags large).
#include "Id3v2.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"
#include "library/MPAFile.h"

namespace vlk {

std::string GetMpegFileInfo(const std::string& path) {
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    try {
        const std::vector<uint8_t> head = file.ReadAt(0, id3v2::kHeaderBytes);
        const CMPAFile mpa(path, id3v2::TagLength(head.data(), head.size()), file.Descriptor());
        const CMPAFrameHeader& frame = mpa.firstFrame();
        std::string text;
        switch (frame.version) {
            case 0:
                text = "MPEG 2.5";
                break;
            case 2:
                text = "MPEG 2";
                break;
            case 3:
                text = "MPEG 1";
                break;
        }
        switch (frame.layer) {
            case 0:
                text += " 层 I   ";
                break;
            case 1:
                text += " 层 II   ";
                break;
            case 2:
                text += " 层 III   ";
                break;
        }
        switch (frame.channelMode) {
            case 0:
                text += " 立体声";
                break;
            case 1:
                text += " 环绕立体声 ";
                break;
            case 2:
                text += " 双声道     ";
                break;
            case 3:
                text += " 单声";
                break;
        }
        // The first frame's own rate, also for a VBR stream: the list describes the header.
        text += InfoText(" %uKbps %uHz", frame.bitRate / 1000, frame.sampleRate);
        return text;
    } catch (...) {
        return "Not a Valid MPEG File";
    }
}

}  // namespace vlk
