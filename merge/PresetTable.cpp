/*
 * Holds the lists that fill the quality boxes, the intermediates and completions some presets
 * carry for their encodes, and the table of output presets that points at all of them.
 * ApplyPresetSettings applies one row to a settings object in three stages: the video rule, the
 * audio rule, then target, container, audio-only and AMR values. PresetAt maps any index to a row.
 * OutputPresetNames lists the rows' names in table order, the order whose indexes MatchPreset
 * returns.
 */
#include "merge/PresetTable.h"

namespace velmora {

// Bit-rate entries begin with their rate in kbps, so MatchBoxEntry can match a bare number such as
// 528 by the leading number; the label after it plays no part in that match.
const TValueList kVB1{"128 kbps(超低质量)", "288 kbps(低质量)", "528 kbps(中等质量)", "816 kbps(高质量)",
                     "1200 kbps(很高质量)", "1600 kbps(极高质量)", "1800 kbps(极高质量)",
                     "2000 kbps(极高质量)"};
// kVB2's entries have no label; the 3GP rows' default of 9 selects "128 kbps".
const TValueList kVB2{"8 kbps",   "16 kbps",  "24 kbps",  "32 kbps",  "48 kbps",
                     "56 kbps",  "64 kbps",  "80 kbps",  "96 kbps",  "128 kbps",
                     "160 kbps", "192 kbps", "256 kbps", "320 kbps", "384 kbps"};
const TValueList kVB3{"216 kbps(超低质量)",  "384 kbps(低质量)",    "512 kbps(中等质量)",
                     "768 kbps(高质量)",    "1000 kbps(很高质量)", "1200 kbps(很高质量)",
                     "1400 kbps(很高质量)", "1500 kbps(很高质量)", "1600 kbps(极高质量)",
                     "1800 kbps(极高质量)", "2000 kbps(极高质量)", "2500 kbps(极高质量)"};
// Some kVB4 entries have a space before the parenthesis and some do not; from_chars stops at
// either, so leading-number matching reads them the same.
const TValueList kVB4{"192 kbps (超低质量)",  "384 kbps (低质量)",    "600 kbps (中等质量)",
                     "768 kbps (高质量)",    "1000 kbps (很高质量)", "1200 kbps (很高质量)",
                     "1500 kbps (很高质量)", "1800 kbps(极高质量)",  "2000 kbps(极高质量)"};
// The entries of kVB2 and two more.
const TValueList kVB5 = [] {
  // Built during dynamic initialisation from kVB2, which is defined earlier in this file and so is
  // constructed first; moving this above kVB2 would copy a list not yet built. The Symbian and
  // phone MP4 rows' default of 10 selects "160 kbps".
  TValueList list = kVB2;
  list.insert(list.end(), {"512 kbps", "600 kbps"});
  return list;
}();
// The default of 3 used by one row selects the 600 kbps entry.
const TValueList kVB6{"192 kbps (超低质量)",  "384 kbps (低质量)",    "528 kbps (中等质量)",
                     "600 kbps (中等质量)",  "768 kbps (高质量)",    "816 kbps (高质量)",
                     "1000 kbps (很高质量)", "1200 kbps (很高质量)", "1500 kbps (很高质量)",
                     "1800 kbps(极高质量)",  "2000 kbps(极高质量)"};
// This list reaches 9000 kbps; the MJPEG row starts it at index 8, the 3000 kbps entry.
const TValueList kVB7{"128 kbps(超低质量)",  "288 kbps(低质量)",    "528 kbps(低质量)",
                     "816 kbps(低质量)",    "1200 kbps(一般质量)", "1600 kbps(一般质量)",
                     "1800 kbps(一般质量)", "2000 kbps(中等质量)", "3000 kbps(高质量)",
                     "4000 kbps(高质量)",   "5000 kbps(极高质量)", "6000 kbps(极高质量)",
                     "7000 kbps(极高质量)", "8000 kbps(极高质量)", "9000 kbps(极高质量)"};

// Sizes are written "W*H", and MatchBoxEntry also accepts "WxH". Each row stores a PAL and an NTSC
// default: VCD uses 11 ("352*288") and 10 ("352*240"), SVCD 15 and 14 ("480*576", "480*480"), DVD
// 20 and 19 ("720*576", "720*480"). Most other rows use 9 ("320*240") for both, and two use 17
// ("640*480").
const TValueList kFS1{"128*96",  "160*120", "176*120", "176*144",  "192*144",  "208*176",
                     "220*176", "240*180", "320*200", "320*240",  "352*240",  "352*288",
                     "480*272", "480*360", "480*480", "480*576",  "640*352",  "640*480",
                     "704*576", "720*480", "720*576", "1280*720", "1920*1080"};
// The phone rows' default of 4 selects "176*144".
const TValueList kFS2{"112*96",  "128*96",  "160*112", "160*120", "176*144", "192*144",
                     "208*176", "220*176", "320*208", "320*224", "320*240"};
// The PSP row starts on index 0, "320*240"; a typed value matches the first equal entry.
const TValueList kFS3{"320*240", "320*240", "368*208", "480*272", "720*480"};
// The PS3 row's default of 4 selects "720*480".
const TValueList kFS4{"320*240", "368*208",  "480*272",  "640*480",
                     "720*480", "1280*720", "1920*1080"};
// The rows using this list default to 3, "320*240".
const TValueList kFS5{"128*96",  "176*144", "160*120", "320*240",
                     "352*288", "368*208", "640*480"};

// A typed "25" equals the leading number of "25.00", so it matches index 8, which is also the
// default of every row using kFR1.
const TValueList kFR1{"10.00", "13.00", "15.00", "18.00", "20.00", "23.00",
                     "23.97", "24.00", "25.00", "29.97", "30.00"};
// Entries here start with numbers, so a typed "4" returns -1 rather than a place; the default 5
// selects "12".
const TValueList kFR2{"1", "2", "3", "5", "10", "12", "15"};
// The PSP row's default of 2 selects "29.97".
const TValueList kFR3{"15.00", "23.98", "29.97"};
// The PS3 row's default of 5 selects "29.97".
const TValueList kFR4{"20.00", "23.97", "23.98", "24.00", "25.00", "29.97", "30.00"};
// Rows using this list default to 6, "25".
const TValueList kFR5{"10", "12", "15", "20", "23.98", "24", "25", "29.97", "30"};
// The Symbian and phone MP4 rows default to 6, "15".
const TValueList kFR6{"1", "2", "3", "5", "10", "12", "15", "25"};

// These entries start with no number, so MatchBoxEntry accepts their places 1 to 4.
const TValueList kAudioQuality{"音频质量低", "音频质量一般", "音频质量好", "音频质量超好"};
// "4:3" and "16:9" each occur in exactly one entry, so either text picks its entry; places 1 and 2
// also work.
const TValueList kAspect{"普通视频4:3模式", "宽屏视频16:9模式"};
// The only list of the audio-only rows' video boxes and of their aspect box; each such row
// defaults to 0.
const TValueList kNone{"无"};

namespace {

// ---- What the presets fix for their intermediates -------------------------

constexpr TIntermediateValues kSmallPhoneIntermediate{"320*240", "25.00", 528000, "2", "44100", 128000};
// Gives only its third value, 816000; the nullptr and 0 members are values this intermediate does
// not give.
constexpr TIntermediateValues kMjpegIntermediate{nullptr, nullptr, 816000, nullptr, nullptr, 0};
// Gives only the last three values, the same ones kSmallPhoneIntermediate ends with.
constexpr TIntermediateValues kAmrIntermediate{nullptr, nullptr, 0, "2", "44100", 128000};

// ---- What the output types complete ----------------------------------------

using C = TCompletion;
using W = TWhen;
using TText = std::string TOutputSettings::*;
// Member pointers let each completion name the settings field it writes; a completion whose field
// is nullptr carries only its number.
constexpr TText kVideoCodec = &TOutputSettings::VideoCodec;
constexpr TText kVideoTag = &TOutputSettings::VideoTag;
constexpr TText kAudioCodec = &TOutputSettings::AudioCodec;
constexpr TText kChannels = &TOutputSettings::AudioChannels;
constexpr TText kSampleRate = &TOutputSettings::AudioSampleRate;
constexpr TText kTarget = &TOutputSettings::TargetType;
constexpr TText kTvNorm = &TOutputSettings::TvNorm;
constexpr TText kFormat = &TOutputSettings::OutputFormat;

// Rows using this have nothing completed at encode time.
const TCompletions kNoCompletion = {};
// The .mpg default is MPEG-1 video; the MPEG-2 type writes MPEG-2.
const TCompletions kMpeg2 = {{kVideoCodec, "mpeg2video", 0, W::IfEmpty}};
// Writes the audio codec, mono and 8000 Hz under W::Always, and carries 12000 under
// W::IfUnsetOrZero.
const TCompletions k3gp = {{kAudioCodec, "libfaac", 0, W::Always},
                           {kChannels, "1", 0, W::Always},
                           {kSampleRate, "8000", 0, W::Always},
                           {nullptr, nullptr, 12000, W::IfUnsetOrZero}};
// Writes an empty video codec and the target name under W::Always, and "PAL" as the TV norm under
// W::IfEmpty, the same default ApplyOtherSettings gives a disc preset.
TCompletions DiscTarget(const char *target) {
  return {{kVideoCodec, "", 0, W::Always},
          {kTarget, target, 0, W::Always},
          {kTvNorm, "PAL", 0, W::IfEmpty}};
}
// These target names equal the Target column of the VCD, SVCD and DVD rows.
const TCompletions kVcd = DiscTarget("vcd");
const TCompletions kSvcd = DiscTarget("svcd");
const TCompletions kDvd = DiscTarget("dvd");
// Also writes the container name "asf", the same as the ASF row's container column.
const TCompletions kAsf = {{kVideoCodec, "msmpeg4", 0, W::IfEmpty}, {kFormat, "asf", 0, W::Always}};
const TCompletions kRm = {{kVideoCodec, "rv10", 0, W::IfEmpty}};
// Shared by the .swf and .flv rows, whose video rule clears the codec.
const TCompletions kDefaultVideo = {{kVideoCodec, "", 0, W::Always}};
// kDivx and kXvid repeat the codec and tag that their rows' Set rule already writes.
const TCompletions kDivx = {{kVideoCodec, "mpeg4", 0, W::Always}, {kVideoTag, "DX50", 0, W::Always}};
const TCompletions kXvid = {{kVideoCodec, "mpeg4", 0, W::Always}, {kVideoTag, "XVID", 0, W::Always}};
// Device MP4 completions differ only in sample rate: 24000 for kPsp, which five rows share, and
// 48000 for kPs3.
TCompletions DeviceMp4(const char *sampleRate) {
  return {{kAudioCodec, "libfaac", 0, W::IfEmpty},
          {kChannels, "2", 0, W::IfEmpty},
          {kSampleRate, sampleRate, 0, W::IfEmpty},
          {nullptr, nullptr, 128000, W::IfUnset}};
}
const TCompletions kPsp = DeviceMp4("24000");
const TCompletions kPs3 = DeviceMp4("48000");
// Writes the codec under IfEmpty and the channels and rate under Always, and carries bitRate under
// IfUnset.
TCompletions FixedAudio(const char *codec, const char *channels, const char *rate, int bitRate) {
  return {{kAudioCodec, codec, 0, W::IfEmpty},
          {kChannels, channels, 0, W::Always},
          {kSampleRate, rate, 0, W::Always},
          {nullptr, nullptr, bitRate, W::IfUnset}};
}
// kPhone3gp is shared by the .3gp and .3g2 phone rows and kSonyMp4 by two rows; each other
// completion here belongs to one row.
const TCompletions kPhone3gp = FixedAudio("libfaac", "1", "8000", 12000);
const TCompletions kSymbian = FixedAudio("libfaac", "2", "44100", 64000);
const TCompletions kPhoneMp4 = FixedAudio("libfaac", "2", "32000", 32000);
const TCompletions kSonyMp4 = FixedAudio("libmp3lame", "2", "44100", 128000);
const TCompletions kMov = FixedAudio("libfaac", "2", "22050", 128000);

}  // namespace

using V = TVideoRule;
using A = TAudioRule;

// name, video rule, video codec, tag, audio rule, audio codec, target,
// container, audio only, AMR audio, video bit rate, frame size (PAL entry),
// frame size NTSC entry, frame rate, and the encodes: audio quality box,
// intermediate values, final audio from the window, extension, completions.
// clang-format off
const std::array<TOutputPreset, kPresetCount> kOutputPresets{{
    {"AVI视频格式 (*.AVI)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".avi", &kNoCompletion}},
    {"MPEG1视频格式 (*.MPG)", V::Set, "mpeg1video", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".mpg", &kNoCompletion}},
    {"MPEG2视频格式 (*.MPG)", V::Clear, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".mpg", &kMpeg2}},
    {"WMV视频格式 (*.WMV)", V::Set, "wmv2", "", A::Set, "wmav2", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".wmv", &kNoCompletion}},
    {"MP4视频格式 (*.MP4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".mp4", &kNoCompletion}},
    {"H264视频格式 (*.MP4)", V::Set, "libx264", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".mp4", &kNoCompletion}},
    {"3GP视频格式 (*.3GP)", V::Clear, "", "", A::Set, "libfaac", "", "", false, false, {&kVB2, 9}, {&kFS2, 4}, 4, {&kFR2, 5}, {false, &kSmallPhoneIntermediate, true, ".3gp", &k3gp}},
    {"VCD视频格式 (*.MPG)", V::Clear, "", "", A::Keep, "", "vcd", "", false, false, {&kVB1, 2}, {&kFS1, 11}, 10, {&kFR1, 8}, {true, nullptr, false, ".mpg", &kVcd}},
    {"SVCD视频格式 (*.MPG)", V::Clear, "", "", A::Keep, "", "svcd", "", false, false, {&kVB1, 2}, {&kFS1, 15}, 14, {&kFR1, 8}, {true, nullptr, false, ".mpg", &kSvcd}},
    {"DVD视频格式 (*.MPG)", V::Clear, "", "", A::Keep, "", "dvd", "", false, false, {&kVB1, 4}, {&kFS1, 20}, 19, {&kFR1, 8}, {true, nullptr, false, ".mpg", &kDvd}},
    {"ASF视频格式 (*.ASF)", V::Set, "msmpeg4", "", A::Set, "wmav2", "", "asf", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".asf", &kAsf}},
    {"RM视频格式 (*.RM)", V::Set, "rv10", "", A::Clear, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".rm", &kRm}},
    {"Flash视频格式(*.SWF)", V::Clear, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".swf", &kDefaultVideo}},
    {"FLV视频格式(*.FLV)", V::Clear, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".flv", &kDefaultVideo}},
    {"Divx视频格式(*.AVI)", V::Set, "mpeg4", "DX50", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".avi", &kDivx}},
    {"Xvid视频格式(*.AVI)", V::Set, "mpeg4", "XVID", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".avi", &kXvid}},
    {"电脑上使用的AVI/MPEG视频 （*.avi）", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 17}, 17, {&kFR1, 8}, {true, nullptr, false, ".avi", &kNoCompletion}},
    {"MP4机上使用的AVI/MPEG视频 (*.avi)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {true, nullptr, false, ".avi", &kNoCompletion}},
    {"支持MPEG4的DVD影碟机使用的AVI/MPEG视频 (*.avi)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 17}, 17, {&kFR1, 8}, {true, nullptr, false, ".avi", &kNoCompletion}},
    {"Sony(索尼) PSP MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS3, 0}, 0, {&kFR3, 2}, {false, nullptr, false, ".mp4", &kPsp}},
    {"Sony(索尼) PS3 MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB3, 3}, {&kFS4, 4}, 4, {&kFR4, 5}, {false, nullptr, false, ".mp4", &kPs3}},
    {"Apple(苹果) ipod video MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB4, 2}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kPsp}},
    {"Apple(苹果) iPod Touch/Classic/Nano MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB4, 2}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kPsp}},
    {"Apple(苹果) iPhone MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB4, 2}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kPsp}},
    {"Apple(苹果) TV MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB4, 2}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kPsp}},
    {"普通手机通用3gp/3GPP视频 (*.3gp)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB2, 9}, {&kFS2, 4}, 4, {&kFR2, 5}, {false, &kSmallPhoneIntermediate, true, ".3gp", &kPhone3gp}},
    {"3G2手机视频格式 (*.3g2)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB2, 9}, {&kFS2, 4}, 4, {&kFR2, 5}, {false, &kSmallPhoneIntermediate, true, ".3g2", &kPhone3gp}},
    {"Symbian智能平台手机专用MP4视频(如诺基亚等) (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB5, 10}, {&kFS2, 4}, 4, {&kFR6, 6}, {false, &kSmallPhoneIntermediate, true, ".mp4", &kSymbian}},
    {"手机常用MP4视频(如索爱/三星/摩托罗拉等) (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB5, 10}, {&kFS2, 4}, 4, {&kFR6, 6}, {false, &kSmallPhoneIntermediate, true, ".mp4", &kPhoneMp4}},
    {"SONY(索尼)M70/U50系列普通MPEG4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB6, 3}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kSonyMp4}},
    {"SONY(索尼)A800/M70/U50系列高清MPEG4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB4, 2}, {&kFS5, 3}, 3, {&kFR5, 6}, {false, nullptr, false, ".mp4", &kSonyMp4}},
    {"电脑上使用的MP4视频 (*.mp4)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {false, nullptr, false, ".mp4", &kNoCompletion}},
    {"MKV网络视频格式 (*.mkv)", V::Fill, "", "", A::Keep, "", "", "", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {false, nullptr, false, ".mkv", &kNoCompletion}},
    {"QuickTime视频格式 (*.mov)", V::Clear, "", "", A::Keep, "", "", "mov", false, false, {&kVB1, 2}, {&kFS1, 9}, 9, {&kFR1, 8}, {false, nullptr, false, ".mov", &kMov}},
    {"Motion Jpeg(MJpeg)视频格式 (*.avi)", V::Set, "mjpeg", "", A::Set, "libmp3lame", "", "", false, false, {&kVB7, 8}, {&kFS1, 9}, 9, {&kFR1, 8}, {false, &kMjpegIntermediate, false, ".avi", &kNoCompletion}},
    {"MP3音频格式 (*.mp3)", V::Keep, "", "", A::Set, "libmp3lame", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".mp3", &kNoCompletion}},
    {"WMA音频格式 (*.wma)", V::Keep, "", "", A::Set, "wmav2", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".wma", &kNoCompletion}},
    {"CD/WAV音频格式 (*.wav)", V::Keep, "", "", A::Clear, "", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".wav", &kNoCompletion}},
    {"AAC音频格式 (*.m4a)", V::Keep, "", "", A::Set, "libfaac", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".m4a", &kNoCompletion}},
    {"AC3音频格式 (*.ac3)", V::Keep, "", "", A::Set, "ac3", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".ac3", &kNoCompletion}},
    {"OGG音频格式 (*.ogg)", V::Keep, "", "", A::Set, "libvorbis", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".ogg", &kNoCompletion}},
    {"MP2音频格式 (*.mp2)", V::Keep, "", "", A::Clear, "", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".mp2", &kNoCompletion}},
    {"FLAC音频格式 (*flac)", V::Keep, "", "", A::Set, "flac", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".flac", &kNoCompletion}},
    {"RM音频格式 (*.rm)", V::Keep, "", "", A::Clear, "", "", "", true, false, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, nullptr, false, ".rm", &kNoCompletion}},
    {"AMR（手机）音频格式 (*.amr)", V::Keep, "", "", A::Set, "libamr_nb", "", "", true, true, {&kNone, 0}, {&kNone, 0}, 0, {&kNone, 0}, {false, &kAmrIntermediate, false, ".amr", &kNoCompletion}},
}};
// clang-format on

namespace {

void ApplyVideoRule(const TOutputPreset &preset, TOutputSettings &settings) {
  switch (preset.Video) {
    // Fill keeps any codec already chosen, along with its tag; only an empty codec becomes
    // "mpeg4", with "DX50" as its tag only when no tag is set.
    case TVideoRule::Fill:
      if (settings.VideoCodec.empty()) {
        settings.VideoCodec = "mpeg4";
        if (settings.VideoTag.empty()) settings.VideoTag = "DX50";
      }
      break;
    // Set overwrites both fields, so a row with an empty tag, such as MPEG-1, clears a tag left by
    // an earlier preset.
    case TVideoRule::Set:
      settings.VideoCodec = preset.VideoCodec;
      settings.VideoTag = preset.VideoTag;
      break;
    case TVideoRule::Clear:
      settings.VideoCodec.clear();
      settings.VideoTag.clear();
      break;
    // Keep is the audio-only rows' rule: their video settings stay as they are.
    case TVideoRule::Keep:
      break;
  }
}

void ApplyAudioRule(const TOutputPreset &preset, TOutputSettings &settings) {
  // Keep writes nothing; Clear empties the codec, as the WAV, MP2 and both RM rows do.
  if (preset.Audio == TAudioRule::Set) settings.AudioCodec = preset.AudioCodec;
  if (preset.Audio == TAudioRule::Clear) settings.AudioCodec.clear();
}

void ApplyOtherSettings(const TOutputPreset &preset, TOutputSettings &settings) {
  // Target is a C string, and a non-empty one marks a disc preset. TargetType is overwritten but
  // never cleared here, and the norm gets "PAL" only when it is unset, so a chosen NTSC survives a
  // switch between disc presets.
  if (*preset.Target) {
    settings.TargetType = preset.Target;
    if (settings.TvNorm.empty()) settings.TvNorm = "PAL";
  }
  if (*preset.Container) settings.OutputFormat = preset.Container;
  // AudioOnly is only ever set here, never cleared; ChoosePreset clears it before calling
  // ApplyPresetSettings.
  if (preset.AudioOnly) settings.AudioOnly = true;
  // Only the AMR row sets AmrAudio; its bit rate, channels and sample rate come from the kAmr
  // constants whatever the earlier settings were.
  if (preset.AmrAudio) {
    settings.AudioBitRate = kAmrAudioBitRate;
    settings.AudioChannels = kAmrAudioChannels;
    settings.AudioSampleRate = kAmrAudioSampleRate;
  }
}


}  // namespace

void ApplyPresetSettings(int index, TOutputSettings &settings) {
  const TOutputPreset &preset = PresetAt(index);
  // The three stages write separate fields (video codec and tag; audio codec; the rest), so their
  // order does not change the result.
  ApplyVideoRule(preset, settings);
  ApplyAudioRule(preset, settings);
  ApplyOtherSettings(preset, settings);
}

const TOutputPreset &PresetAt(int index) {
  // An out-of-range index such as -1 or kPresetCount falls back to row 0, the AVI row, so a bad
  // index still yields a preset.
  return kOutputPresets[index >= 0 && index < kPresetCount ? index : 0];
}

std::vector<std::string> OutputPresetNames() {
  std::vector<std::string> names;
  // Names come out in table order, so an index MatchPreset returns over this list is the index
  // PresetAt and ApplyPresetSettings take.
  for (const TOutputPreset &preset : kOutputPresets) names.emplace_back(preset.Name);
  return names;
}

}  // namespace velmora
