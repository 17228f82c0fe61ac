// Builds the archive of template works (src/resources/extra/template_projects_v1.zip):
// five songs made with the works model and saved as project files, two of
// them with an accompaniment encoded by the export encoder, and the JSON list
// that the template provider reads.
//
//   make_template_projects <output.zip>
//
// Everything the songs hold is written below: melodies in numbered notation,
// lyrics, chords. The output depends only on this file and the libraries it
// links (protobuf, FFmpeg's AAC encoder, zlib), so running it again gives the
// same bytes: entries in name order with one fixed time, paths stored
// relative to the archive.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/AtomicFileWriter.h"
#include "media/codec/FFmpegAudioEncoder.h"
#include "util/pinyin/pinyin_util.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/TrackColorPalette.h"
#include "works/project/ProjectFileManager.h"

namespace {

// Ticks in a quarter note. It divides evenly through each halving the songs use: _ gives 240, __
// would give 120, and a dotted quarter is 480 + 240 = 720. A bar is 1920 ticks in 4/4 and 1440 in
// 3/4.
constexpr int kTicksPerBeat = 480;
constexpr int kSampleRate = 44100;
// Name of the staging subfolder and so the first path component of every archive entry; the JSON
// list is written inside it as well.
constexpr const char kTopFolder[] = "template_projects_v1";
constexpr const char kListName[] = "template_projects_v1_config.json";
// The singer every new work starts with.
constexpr const char kDefaultSingerId[] = "f532206c-47de-4103-9017-cbb91b3f9366";
// Goes into the JSON list only, while the tracks carry the id above. The text is not ASCII, so it
// has to be read with fromUtf8; the id can go through fromLatin1.
constexpr const char kDefaultSingerName[] = "默认歌手";
// Accompaniment: AAC at a rate that keeps the bundle small.
constexpr int kAccompanimentBitRate = 48000;

// Ends the run with status 1. Because it does not return, callers go on after a failed check
// without an else branch.
[[noreturn]] void Die(const QString& message) {
    std::fprintf(stderr, "make_template_projects: %s\n", message.toUtf8().constData());
    std::exit(1);
}

// ---------------------------------------------------------------- songs

// One sung section: a melody in numbered notation and one lyric character
// per sounding note.
//
// Notation: 1 to 7 are the degrees of the major scale on the song's tonic, 0
// a rest; ' raises and , lowers an octave; a note is a quarter, _ halves it
// (twice: a sixteenth), a trailing . adds half; "-" holds the previous note
// one more beat; "|" checks that a bar is complete.
struct Section {
    QString name;
    // Must end with "|", since ParseMelody refuses a melody whose last bar is not closed.
    QString melody;
    // Counted in code points against the notes left after rests and holds are taken out; a
    // mismatch stops the run in AddSection.
    QString lyric;
};

// One part of a song's form: `section` is an index into the song's sections,
// or -1 for bars without singing. `harmony` also sings the section a third
// below on the second track.
struct Part {
    // A section may appear in the form several times; each use becomes a pattern of its own.
    int section;
    int bars;  // only for -1
    bool harmony;
};

// Source data for one song. BuildSong turns the form into tracks and patterns, and main copies
// name, sort and key_point into the JSON list.
struct Song {
    QString name;
    int sort;
    // Only a label stored in the work; the pitches come from tonic, so the two must be kept in
    // agreement by hand. A minor song is written on its relative major: with tonic 60 the note
    // "6," is key 57, the A that "A小调" names.
    QString key_name;
    int tonic;  // key of degree 1
    float bpm;
    int beats;  // per bar, of quarter notes
    // Bars count from 0 over the whole form, bars without singing included.
    QList<QPair<int, float>> tempo_changes;  // bar, bpm
    QString key_point;
    QList<Section> sections;
    QList<Part> form;
    bool vibrato;  // long notes get the piano roll's default vibrato
    // Accompaniment chords, one per bar of the whole form ("1", "6m", ...);
    // "a,b" splits a bar. Empty: no accompaniment.
    QString chords;
};

Part Sing(int section, bool harmony = false) { return {section, 0, harmony}; }
Part Rest(int bars) { return {-1, bars, false}; }

// When a form changes, the bar count of its chords and the bar numbers of its tempo changes have
// to follow it. Nothing checks the tempo changes; ParseChords checks the chords.
QList<Song> Songs() {
    QList<Song> songs;

    // The form has 1 + 3 * 4 + 1 = 14 bars, and the chord text holds 14 bar entries to match.
    songs.append({
        "晚风", 0, "C大调", 60, 76.0f, 4, {}, "音符与歌词",
        {
            {"主歌", "3_ 5_ 5 6_ 5_ 3 | 2_ 3_ 1 6, - | 1_ 2_ 3 5_ 3_ 2 | 2 - - 0 |",
             "晚风吹过小河带走夕阳星星悄悄爬上窗"},
            {"主歌", "3_ 5_ 5 6_ 1'_ 6 | 5_ 3_ 2 1 - | 6,_ 1_ 2 3_ 2_ 1_ 6,_ | 1 - - 0 |",
             "我在路口等你轻声歌唱一盏灯火温暖着家"},
            {"副歌", "4_ 5_ 6 6_ 5_ 4 | 3_ 4_ 5 5 - | 6_ 5_ 4_ 3_ 2 5, | 1 - - - |",
             "晚风吹散忧伤留下月光明天醒来还有你"},
        },
        {Rest(1), Sing(0), Sing(1), Sing(2), Rest(1)},
        false,
        "1 | 1 6m 1 5 | 1,4 1 6m 1 | 4 1 4,5 1 | 1",
    });

    // Twenty bars: two of intro, four sections of four bars and two at the end, with one chord
    // entry for each.
    songs.append({
        "春日来信", 1, "G大调", 67, 96.0f, 4, {}, "伴奏与人声",
        {
            {"主歌", "5,_ 1_ 1 1_ 2_ 3 | 3_ 2_ 1_ 2_ 3 - | 5_ 5_ 6_ 5_ 3 1 | 2 - - 0 |",
             "春风寄来一封信上面写着桃花开满了山坡"},
            {"主歌", "5,_ 1_ 1 1_ 2_ 3 | 5_ 3_ 2_ 1_ 2 - | 3_ 3_ 2_ 1_ 6, 2 | 1 - - 0 |",
             "我把思念折成一只纸飞机飞过田野和小河"},
            {"副歌", "6_ 6_ 5_ 6_ 1' 1' | 6_ 5_ 3_ 5_ 6 - | 5_ 5_ 3_ 5_ 6 5_ 3_ | 2 - - 0 |",
             "亲爱的你快来听这首情歌阳光洒满整个窗台"},
            {"副歌", "6_ 6_ 5_ 6_ 1' 1' | 6_ 5_ 3_ 5_ 6 - | 5_ 3_ 2_ 3_ 5 2_ 3_ | 1 - - 0 |",
             "春天的信已收到每一个字都写着我们的未来"},
        },
        {Rest(2), Sing(0), Sing(1), Sing(2), Sing(3), Rest(2)},
        false,
        "1 1 | 1 6m 1 5 | 1 5 6m,5 1 | 4 6m 1 5 | 4 6m 1,5 1 | 1 1",
    });

    // Three beats to the bar, so "5, - -" fills one. Its sections are eight bars long, which makes
    // the form 53 bars.
    songs.append({
        "海边的歌", 2, "F大调", 65, 108.0f, 3, {}, "三拍子节奏",
        {
            {"主歌", "5, - 1 | 3 - 2 | 1 - 6, | 5, - - | 5, - 1 | 3 - 5 | 4 - 3 | 2 - - |",
             "海浪轻轻拍打岸白色的帆越飘远"},
            {"主歌", "5, - 1 | 3 - 2 | 1 - 6, | 5, - - | 5, - 3 | 2 - 1 | 7, - 2 | 1 - - |",
             "我在沙滩等待你等到星星落进海"},
            {"副歌", "3 - 4 | 5 - 5 | 6 - 5 | 3 - - | 4 - 3 | 2 - 1 | 2 - 3 | 5 - - |",
             "唱吧海边的歌声飞过蓝色的天空"},
            {"副歌", "3 - 4 | 5 - 5 | 6 - 1' | 7 - 6 | 5 - 3 | 2 - 3 | 2 - 7, | 1 - - |",
             "唱吧海边的歌陪你看那潮起又潮落"},
        },
        {Rest(2), Sing(0), Sing(1), Sing(2), Sing(3), Rest(2), Sing(2), Sing(3), Rest(1)},
        false,
        {},
    });

    // The one song with harmony parts, so the one that gets a second track. The harmony stays in
    // the scale: degree 5 (key 69) is paired with degree 3 (key 66), three semitones down, but
    // degree 3 with degree 1 (key 62), four down.
    songs.append({
        "回家路上", 3, "D大调", 62, 120.0f, 4, {}, "多轨合唱",
        {
            {"主歌", "1_ 1_ 1_ 2_ 3 3 | 2_ 1_ 2_ 3_ 5 - | 6_ 6_ 5_ 3_ 2 1_ 2_ | 3 - - 0 |",
             "放学的钟声响起背上书包沿着小路慢慢地走"},
            {"主歌", "1_ 1_ 1_ 2_ 3 3 | 2_ 1_ 2_ 3_ 5 - | 6_ 5_ 3_ 2_ 1 6,_ 2_ | 1 - - 0 |",
             "路边的野花开了风里有歌妈妈做的饭菜在等"},
            {"副歌", "5_ 5_ 5_ 6_ 5 3 | 2_ 3_ 5_ 6_ 5 - | 6_ 6_ 5_ 6_ 1' 6_ 5_ | 5 - - 0 |",
             "回家的路上啊有你在身旁一步一步走向温暖"},
            {"副歌", "5_ 5_ 5_ 6_ 5 3 | 2_ 3_ 5_ 6_ 5 - | 6_ 5_ 3_ 2_ 3 2_ 1_ | 1 - - 0 |",
             "回家的路上啊星星在歌唱每一盏灯都为我亮"},
            {"主歌", "1_ 1_ 1_ 2_ 3 3 | 2_ 1_ 2_ 3_ 5 - | 6_ 6_ 5_ 3_ 2 1_ 2_ | 3 - - 0 |",
             "天边的晚霞红了炊烟升起远远看见窗口的灯"},
            {"主歌", "1_ 1_ 1_ 2_ 3 3 | 2_ 1_ 2_ 3_ 5 - | 6_ 5_ 3_ 2_ 1 6,_ 2_ | 1 - - 0 |",
             "一天的疲惫散了脚步轻快推开门就闻到饭香"},
        },
        {Rest(4), Sing(0), Sing(1), Sing(2, true), Sing(3, true), Rest(4), Sing(4), Sing(5), Sing(2, true),
         Sing(3, true), Sing(2, true), Sing(3, true), Rest(4)},
        false,
        {},
    });

    // The form runs to 55 bars. Bar 48 is where the last chorus begins and bar 50 is its third
    // bar, so the two tempo changes slow the ending in steps from 88 to 80 to 72.
    songs.append({
        "星光小路", 4, "A小调", 60, 88.0f, 4, {{48, 80.0f}, {50, 72.0f}}, "颤音与音高",
        {
            {"主歌", "6,_ 1_ 3 3_ 2_ 1 | 7,_ 1_ 2 6, - | 6,_ 1_ 3 5_ 3_ 2_ 1_ | 3 - - 0 |",
             "夜深了城市睡着只剩下一条小路亮着微光"},
            {"主歌", "6,_ 1_ 3 3_ 2_ 1 | 7,_ 1_ 2 6, - | 3_ 2_ 1_ 7,_ 6,_ 7,_ 1_ 7,_ | 6, - - 0 |",
             "我独自一个人走向远方星星在头顶轻轻地唱"},
            {"导歌", "4_ 4_ 4_ 3_ 2 2 | 3_ 3_ 3_ 2_ 1 1 | 2_ 2_ 2_ 1_ 7, 1 | 7, - - 0 |",
             "不要害怕黑夜不要害怕孤单抬起头你会看见"},
            {"副歌", "3_ 6_ 6 6_ 5_ 6 | 1'_ 7_ 6 5 - | 4_ 4_ 3_ 4_ 5 3_ 2_ | 3 - - - |",
             "星光铺成的路通向远方每一步都有你陪伴"},
            {"副歌", "3_ 6_ 6 6_ 5_ 6 | 1'_ 7_ 6 5 - | 4_ 4_ 3_ 2_ 3 2_ 7,_ | 6, - - - |",
             "星光铺成的路照亮心房就算夜再长也不怕"},
            {"主歌", "6,_ 1_ 3 3_ 2_ 1 | 7,_ 1_ 2 6, - | 6,_ 1_ 3 5_ 3_ 2_ 1_ | 3 - - 0 |",
             "风吹过我的脸颊像你的手温柔得让人心慌"},
            {"主歌", "6,_ 1_ 3 3_ 2_ 1 | 7,_ 1_ 2 6, - | 3_ 2_ 1_ 7,_ 6,_ 7,_ 1_ 7,_ | 6, - - 0 |",
             "我停下回头看路的尽头那颗星星还在闪着光"},
        },
        {Rest(2), Sing(0), Sing(1), Sing(2), Sing(3), Sing(4), Rest(2), Sing(5), Sing(6), Sing(2), Sing(3),
         Sing(4), Sing(3), Sing(4), Rest(3)},
        true,
        {},
    });
    return songs;
}

// ------------------------------------------------------------ notation

constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};

// One token of the notation after its holds have been added to it. Rests are kept in the list and
// skipped by AddSection.
struct ParsedNote {
    int start = 0;  // ticks from the section start
    int width = 0;
    int step = 0;   // scale steps from degree 1 (octave * 7 + degree - 1); rests: none
    bool rest = false;
};

// Maps a scale step of either sign to a key number by splitting it into an octave and a degree
// from 0 to 6.
int StepToKey(int tonic, int step) {
    // Division rounded down. Plain C++ division truncates towards zero, so step -1 would give
    // octave 0 and index the scale at -1. Here -1 gives octave -1 and degree 6, one semitone under
    // the tonic; -7 gives octave -1 and degree 0.
    const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
    const int degree = step - octave * 7;
    return tonic + octave * 12 + kMajorScale[degree];
}

// Walks the tokens with a running tick, so each note starts where the one before it ended.
// total_ticks receives the full length, trailing rests included, and is a whole number of bars
// because of the check at the end.
QList<ParsedNote> ParseMelody(const QString& melody, int beats, int* total_ticks) {
    QList<ParsedNote> notes;
    int tick = 0;
    int bar_start = 0;
    const QStringList tokens = melody.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (token == QLatin1String("|")) {
            // Catches a slip in the hand-written notation at the bar where it happens, before it
            // shifts the notes that follow.
            if (tick - bar_start != beats * kTicksPerBeat) {
                Die(QStringLiteral("bar of %1 ticks in \"%2\"").arg(tick - bar_start).arg(melody));
            }
            bar_start = tick;
            continue;
        }
        if (token == QLatin1String("-")) {
            if (notes.isEmpty()) {
                Die(QStringLiteral("hold without a note in \"%1\"").arg(melody));
            }
            // Lengthens the last entry by a full beat whatever its own width, also across a bar
            // line. "1 - - -" becomes one note of 1920 ticks, and a hold after 0 lengthens the
            // rest.
            notes.last().width += kTicksPerBeat;
            tick += kTicksPerBeat;
            continue;
        }
        // A token has at least one character here, since the split drops empty parts.
        const QChar digit = token.at(0);
        if (digit < QLatin1Char('0') || digit > QLatin1Char('7')) {
            Die(QStringLiteral("bad token \"%1\"").arg(token));
        }
        ParsedNote note;
        note.rest = digit == QLatin1Char('0');
        int octave = 0;
        int width = kTicksPerBeat;
        // Marks apply from left to right to the width reached so far: "_." gives 240 and then 240
        // + 120 = 360.
        for (int i = 1; i < token.size(); ++i) {
            const QChar c = token.at(i);
            if (c == QLatin1Char('\'')) {
                ++octave;
            } else if (c == QLatin1Char(',')) {
                --octave;
            } else if (c == QLatin1Char('_')) {
                width /= 2;
            } else if (c == QLatin1Char('.')) {
                width += width / 2;
            } else {
                Die(QStringLiteral("bad token \"%1\"").arg(token));
            }
        }
        note.start = tick;
        note.width = width;
        // "6," gives -7 + 6 - 1 = -2 and "1'" gives 7 + 1 - 1 = 7. The 0 stored for a rest has no
        // meaning as a pitch.
        note.step = note.rest ? 0 : octave * 7 + digit.digitValue() - 1;
        notes.append(note);
        tick += width;
    }
    // A bar line sets bar_start to tick, so a difference here means notes follow the last "|".
    if (tick != bar_start) {
        Die(QStringLiteral("melody does not end on a bar line: \"%1\"").arg(melody));
    }
    *total_ticks = tick;
    return notes;
}

// ---------------------------------------------------------------- works

struct BuiltSong {
    std::shared_ptr<vynoa::Work> work;
    // Length of the form alone; the work's own duration is two bars longer.
    int total_ticks = 0;
    int seconds = 0;
    // Chords in time order: start tick, root key (octave 3), minor.
    struct Chord {
        int tick;
        int root;
        bool minor;
    };
    // Empty when the song has no chord text, which main takes as the sign to write no audio file.
    std::vector<Chord> chords;
};

// The work and the caller share the track, so BuildSong can go on adding patterns to it after it
// has joined the work.
std::shared_ptr<vynoa::SingTrack> AddSingTrack(const std::shared_ptr<vynoa::Work>& work, const QString& name,
                                               float volume) {
    auto track = std::make_shared<vynoa::SingTrack>(vynoa::TrackColorPalette::Instance()->GetNextColor(-1),
                                                    QString::fromLatin1(kDefaultSingerId));
    track->SetName(name);
    track->SetVolume(volume);
    work->AddTrack(track);
    return track;
}

// Turns one use of a section into one pattern on the track. step_shift moves notes by scale steps,
// not semitones: 0 for the lead and -2 for the harmony, which therefore sings the same lyric and
// rhythm.
void AddSection(const Song& song, const Section& section, int section_tick, int step_shift,
                const std::shared_ptr<vynoa::SingTrack>& track) {
    int ticks = 0;
    const QList<ParsedNote> parsed = ParseMelody(section.melody, song.beats, &ticks);
    // Code points rather than UTF-16 units, so a character stored as a surrogate pair still counts
    // as one syllable.
    const QList<uint> lyric = section.lyric.toUcs4();
    const std::vector<std::string> pinyin = vynoa::LyricToPinyinList(section.lyric);
    const auto sung = std::count_if(parsed.begin(), parsed.end(), [](const ParsedNote& n) { return !n.rest; });
    // The loop below reads lyric and pinyin with a single counter, so both must have exactly as
    // many entries as there are sounding notes.
    if (sung != lyric.size() || pinyin.size() != static_cast<size_t>(lyric.size())) {
        Die(QStringLiteral("%1 notes but %2 characters: \"%3\"").arg(sung).arg(lyric.size()).arg(section.lyric));
    }
    auto pattern = std::make_shared<vynoa::SingPattern>(section.name, section_tick, ticks, 0, ticks);
    int syllable = 0;
    for (const ParsedNote& p : parsed) {
        if (p.rest) {
            continue;
        }
        // The note's start stays relative to the section; section_tick is given to the pattern
        // alone.
        auto note = std::make_shared<vynoa::Note>(p.start, p.width, StepToKey(song.tonic, p.step + step_shift));
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&lyric[syllable]), 1);
        if (pinyin[syllable].empty()) {
            Die(QStringLiteral("no reading for %1").arg(character));
        }
        note->SetLyric(character);
        note->SetPronouncing(QString::fromStdString(pinyin[syllable]));
        // Two beats or more: a half note made by "1 -" has 960 ticks and qualifies, a dotted
        // quarter with 720 does not.
        if (song.vibrato && p.width >= 2 * kTicksPerBeat) {
            // The piano roll's default vibrato, from a third into the note.
            note->GetVibrato()->Set(0.35f, 1.0f, 5.0f, 2.0f, 0.0f, 0.1f, 0.8f, 0.05f, 1.0f);
        }
        pattern->AddNote(note);
        // Moves on for sounding notes only, so a rest uses up no lyric character.
        ++syllable;
    }
    pattern->SortNotes();
    track->AddPattern(pattern);
}

// Reads the chord text into start ticks and root keys. Work must already hold its beats, because
// BarToTick places the bars. The "|" signs are dropped unchecked; only the total number of bars is
// compared.
std::vector<BuiltSong::Chord> ParseChords(const Song& song, const vynoa::Work& work, int bars) {
    std::vector<BuiltSong::Chord> chords;
    const QStringList bar_texts = QString(song.chords).remove(QLatin1Char('|')).split(
        QLatin1Char(' '), Qt::SkipEmptyParts);
    if (bar_texts.size() != bars) {
        Die(QStringLiteral("%1 chord bars for %2 bars in %3").arg(bar_texts.size()).arg(bars).arg(song.name));
    }
    const int bar_ticks = song.beats * kTicksPerBeat;
    for (int bar = 0; bar < bars; ++bar) {
        const QStringList halves = bar_texts[bar].split(QLatin1Char(','));
        for (int h = 0; h < halves.size(); ++h) {
            const QString& text = halves[h];
            // toInt gives 0 for text that is not a number, so the range check below refuses that
            // too.
            const int degree = text.left(1).toInt();
            if (degree < 1 || degree > 7) {
                Die(QStringLiteral("bad chord %1").arg(text));
            }
            // Spreads the chords of a bar evenly: in 4/4 the second half of "1,4" starts 1 * 1920
            // / 2 = 960 ticks into the bar.
            const int tick = work.BarToTick(bar) + h * bar_ticks / halves.size();
            // The root lies an octave below the melody's tonic: "6m" with tonic 60 gives 48 + 9 =
            // 57. Minor comes from the "m" alone and is not derived from the degree.
            chords.push_back({tick, StepToKey(song.tonic - 12, degree - 1), text.endsWith(QLatin1Char('m'))});
        }
    }
    return chords;
}

// Lays the form out from tick 0. Beats and tempos go in first, because the bar and time
// conversions further down are asked of the work itself.
BuiltSong BuildSong(const Song& song) {
    BuiltSong built;
    auto work = std::make_shared<vynoa::Work>();
    work->AddBeat(0, song.beats, 4);
    work->AddTempo(0, song.bpm);
    for (const auto& change : song.tempo_changes) {
        work->AddTempo(work->BarToTick(change.first), change.second);
    }
    work->AddTone(0, song.key_name);

    // The second track is made only if some part asks for harmony, so the pointer below is set
    // whenever a part uses it.
    bool duet = false;
    for (const Part& part : song.form) {
        duet = duet || part.harmony;
    }
    const auto lead = AddSingTrack(work, QStringLiteral("主唱"), 0.7f);
    const auto harmony = duet ? AddSingTrack(work, QStringLiteral("和声"), 0.5f) : nullptr;

    const int bar_ticks = song.beats * kTicksPerBeat;
    int tick = 0;
    for (const Part& part : song.form) {
        if (part.section < 0) {
            tick += part.bars * bar_ticks;
            continue;
        }
        const Section& section = song.sections[part.section];
        AddSection(song, section, tick, 0, lead);
        if (part.harmony) {
            AddSection(song, section, tick, -2, harmony);
        }
        int ticks = 0;
        // Parsed again just for the length, which AddSection does not hand back.
        ParseMelody(section.melody, song.beats, &ticks);
        tick += ticks;
    }
    // Divides without remainder: rests add whole bars, and ParseMelody accepts only sections made
    // of whole bars.
    const int bars = tick / bar_ticks;
    built.total_ticks = tick;
    // Leaves two empty bars after the form. The listed duration and the accompaniment both stop at
    // tick instead.
    work->SetDuration(tick + 2 * bar_ticks);
    work->GetMaster().SetVolume(1.0f);
    work->SetLoopStart(0);
    work->SetLoopEnd(work->BarToTick(4));
    built.seconds = static_cast<int>(std::lround(work->TickToTime(tick)));
    if (!song.chords.isEmpty()) {
        built.chords = ParseChords(song, *work, bars);
    }
    built.work = work;
    return built;
}

// -------------------------------------------------------- accompaniment

// Adds a plucked tone (a few partials, the upper ones dying sooner) to the
// interleaved stereo buffer.
void Pluck(std::vector<float>* out, double at, int key, double gain, double decay, double length, double pan) {
    // Each pair is a multiple of the fundamental frequency and its level.
    static constexpr double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.15}, {4.0, 0.07}};
    // Key 69 is 440 Hz and twelve keys are an octave, so key 57 gives 220 Hz.
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const size_t frames = out->size() / 2;
    const size_t first = static_cast<size_t>(at * kSampleRate);
    // Cuts the tone at the end of the buffer. The inner min keeps the unsigned subtraction from
    // wrapping when the start lies past the end; the count is then 0.
    const size_t count = std::min(frames - std::min(frames, first), static_cast<size_t>(length * kSampleRate));
    // Constant-power panning for pan from -1 (left) to 1 (right): at 0 both sides get about 0.707
    // of the gain, so the squares of the two add up to the same value at each position.
    const double left = gain * std::cos((pan + 1.0) * M_PI / 4.0);
    const double right = gain * std::sin((pan + 1.0) * M_PI / 4.0);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Falls to zero over the last 50 ms, so a tone cut off while still sounding does not
        // click.
        const double tail = std::min(1.0, (length - t) / 0.05);
        // The first factor is a rise with a time constant of 4 ms, which softens the start in the
        // same way.
        const double envelope = (1.0 - std::exp(-t / 0.004)) * std::exp(-decay * t) * tail;
        double v = 0.0;
        for (const auto& partial : kPartials) {
            v += partial[1] * std::exp(-2.5 * (partial[0] - 1.0) * t) * std::sin(2.0 * M_PI * hz * partial[0] * t);
        }
        (*out)[2 * (first + i)] += static_cast<float>(v * envelope * left);
        (*out)[2 * (first + i) + 1] += static_cast<float>(v * envelope * right);
    }
}

// Adds a quarter of a second of a falling sine, equally loud on both sides.
void Kick(std::vector<float>* out, double at) {
    const size_t frames = out->size() / 2;
    const size_t first = static_cast<size_t>(at * kSampleRate);
    const size_t count = std::min(frames - std::min(frames, first), static_cast<size_t>(0.25 * kSampleRate));
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The pitch drops from 100 Hz towards 45 Hz. The phase is summed sample by sample because
        // the frequency changes; multiplying the current frequency by t would give a different
        // sweep.
        phase += 2.0 * M_PI * (45.0 + 55.0 * std::exp(-t * 30.0)) / kSampleRate;
        const float v = static_cast<float>(0.32 * std::exp(-t * 14.0) * std::sin(phase));
        (*out)[2 * (first + i)] += v;
        (*out)[2 * (first + i) + 1] += v;
    }
}

// Adds a 50 ms burst of noise, a little louder on the left. The caller owns the seed, so
// successive hits continue one sequence and differ from each other while the whole run stays
// repeatable.
void Shaker(std::vector<float>* out, double at, uint32_t* seed) {
    const size_t frames = out->size() / 2;
    const size_t first = static_cast<size_t>(at * kSampleRate);
    const size_t count = std::min(frames - std::min(frames, first), static_cast<size_t>(0.05 * kSampleRate));
    double previous = 0.0;
    for (size_t i = 0; i < count; ++i) {
        *seed = *seed * 1664525u + 1013904223u;  // fixed noise, same every run
        // The upper 24 bits of the state, scaled to the range from -1 up to but not including 1.
        const double noise = static_cast<double>(*seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        const double t = static_cast<double>(i) / kSampleRate;
        const double v = 0.05 * std::exp(-t * 70.0) * (noise - previous);  // first difference: bright
        previous = noise;
        (*out)[2 * (first + i)] += static_cast<float>(v * 0.8);
        (*out)[2 * (first + i) + 1] += static_cast<float>(v * 0.5);
    }
}

// Bass on the strong beats, an arpeggio of the chord in eighths, a soft kick
// and a shaker, and the last chord let ring.
std::vector<float> RenderAccompaniment(const Song& song, const BuiltSong& built) {
    const vynoa::Work& work = *built.work;
    const double end = work.TickToTime(built.total_ticks);
    // Doubled after the conversion to an integer, so the buffer holds whole stereo frames.
    std::vector<float> out(static_cast<size_t>(end * kSampleRate) * 2, 0.0f);
    const int eighth = kTicksPerBeat / 2;
    uint32_t seed = 20240101u;
    for (size_t c = 0; c < built.chords.size(); ++c) {
        const auto& chord = built.chords[c];
        // A chord sounds until the next one starts, and the last until the end of the form.
        const int next = c + 1 < built.chords.size() ? built.chords[c + 1].tick : built.total_ticks;
        const bool last = c + 1 == built.chords.size();
        const int root = chord.root;                     // octave 3
        // Root, third, fifth and octave, starting an octave above the chord's root: a minor chord
        // on 57 gives 69, 72, 76 and 81.
        const int tones[4] = {root + 12, root + 12 + (chord.minor ? 3 : 4), root + 19, root + 24};
        static constexpr int kArpeggio[8] = {0, 2, 3, 2, 1, 2, 3, 2};
        if (last) {
            const double at = work.TickToTime(chord.tick);
            Pluck(&out, at, root - 12, 0.5, 1.2, end - at, 0.0);
            for (int i = 0; i < 4; ++i) {
                // The notes enter 30 ms apart like a strum, and each length is shortened by its
                // delay so that they all end together.
                Pluck(&out, at + 0.03 * i, tones[i], 0.16, 1.5, end - at - 0.03 * i, 0.3);
            }
            break;
        }
        // i counts from the chord's start and in_bar from the bar's. A chord that enters in
        // mid-bar thus begins its arpeggio on the root, while bass, kick and shaker keep to the
        // beat.
        for (int tick = chord.tick, i = 0; tick < next; tick += eighth, ++i) {
            const double at = work.TickToTime(tick);
            const int in_bar = (tick - work.BarToTick(work.TickToBar(tick))) / eighth;
            // Eighths 0 and 4, which are beats one and three in 4/4.
            if (in_bar % 4 == 0) {
                const int bass = in_bar == 0 ? root - 12 : root - 5;  // root, then the fifth below
                Pluck(&out, at, bass, 0.5, 2.5, 1.2, 0.0);
                Kick(&out, at);
            }
            if (in_bar % 2 == 1) {
                Shaker(&out, at, &seed);
            }
            // Each tone lasts a second, longer than an eighth at these tempos, so neighbouring
            // tones overlap.
            Pluck(&out, at, tones[kArpeggio[i % 8]], 0.16, 3.0, 1.0, 0.35);
        }
    }
    float peak = 0.0f;
    for (float v : out) {
        peak = std::max(peak, std::fabs(v));
    }
    // Overlapping tones can add up past full scale, so the mix is scaled to a peak of 0.7. A
    // silent buffer keeps a factor of 1 and avoids a division by zero.
    const float scale = peak > 0.0f ? 0.7f / peak : 1.0f;
    for (float& v : out) {
        v *= scale;
    }
    return out;
}

// Writes the interleaved samples to path in blocks. The rate is the same on both sides, so only
// the sample layout changes.
void EncodeAccompaniment(const std::vector<float>& samples, const QString& path) {
    media::FFmpegAudioEncoder encoder;
    encoder.setBitRate(kAccompanimentBitRate);
    const audio::AudioFormat input{2, kSampleRate, audio::kSampleFloat};
    const audio::AudioFormat output{2, kSampleRate, audio::kSampleFloatPlanar};  // AAC's own layout
    if (!encoder.open(QFile::encodeName(path).toStdString(), input, output)) {
        Die(QStringLiteral("cannot open the encoder for %1").arg(path));
    }
    const int frames = static_cast<int>(samples.size() / 2);
    constexpr int kBlock = 4096;
    for (int first = 0; first < frames; first += kBlock) {
        const int count = std::min(kBlock, frames - first);
        const float* block = samples.data() + 2 * static_cast<size_t>(first);
        // The last argument is true for the final block only: 10000 frames go out as 4096, 4096
        // and then 1808 with the flag set. The samples are interleaved, so the array of channel
        // pointers has a single entry.
        if (encoder.write(&block, count, first + count >= frames) < 0) {
            Die(QStringLiteral("encoding %1 failed").arg(path));
        }
    }
    if (!encoder.close()) {
        Die(QStringLiteral("cannot finish %1").arg(path));
    }
}

// ----------------------------------------------------------------- archive

void WriteFile(const QString& path, const QByteArray& bytes) {
    if (!vynoa::AtomicFileWriter::WriteWhole(path, bytes)) {
        Die(QStringLiteral("cannot write %1").arg(path));
    }
}

// The folder `top` (relative to the current folder) and everything under
// it, folders with a trailing slash, in the byte order of their UTF-8 names.
QStringList ArchiveEntries(const QString& top) {
    // The iterator yields what lies under the folder but not the folder itself, so that entry is
    // added by hand.
    QStringList entries{top + QLatin1Char('/')};
    QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Relies on main having made the staging folder the current one; otherwise the entry names
        // would not start with top.
        const QString relative = QDir::current().relativeFilePath(it.filePath());
        entries.append(it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    // A directory is listed in whatever order the file system gives, which would change the
    // archive's bytes. In byte order a folder also comes before its contents, its name being a
    // prefix of theirs.
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return entries;
}

// Builds the archive under a temporary name beside the target and renames it at the end, so a
// failure while packing leaves an existing archive untouched.
void WriteArchive(const QString& top, const QString& zip_path) {
    const QString temp_path = zip_path + QStringLiteral(".part");
    QFile::remove(temp_path);
    QuaZip zip(temp_path);
    // The song folders and files have Chinese names.
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate)) {
        Die(QStringLiteral("cannot create %1").arg(temp_path));
    }
    const QDateTime fixed_time(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const QString& name : ArchiveEntries(top)) {
        const bool folder = name.endsWith(QLatin1Char('/'));
        // Stays empty for a folder, whose entry then has a name and attributes but no content.
        QByteArray data;
        if (!folder) {
            QFile in(name);
            if (!in.open(QIODevice::ReadOnly)) {
                Die(QStringLiteral("cannot read %1").arg(name));
            }
            data = in.readAll();
        }
        QuaZipNewInfo info(name);
        info.dateTime = fixed_time;
        // Qt keeps one hexadecimal digit each for owner, user, group and others, so these are
        // modes 755 and 644. Fixed values keep the umask of the machine out of the archive.
        info.setPermissions(folder ? QFile::Permissions(0x7755) : QFile::Permissions(0x6644));
        // Audio is compressed already; everything else is deflated.
        const bool store = folder || name.endsWith(QLatin1String(".m4a"));
        QuaZipFile out(&zip);
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, store ? 0 : Z_DEFLATED,
                      store ? 0 : Z_BEST_COMPRESSION) ||
            out.write(data) != data.size()) {
            Die(QStringLiteral("cannot add %1").arg(name));
        }
        out.close();
        // Closing the entry flushes the rest of the compressed data, so some errors show up only
        // now; zip.close() below is checked for the same reason.
        if (out.getZipError() != ZIP_OK) {
            Die(QStringLiteral("cannot add %1").arg(name));
        }
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK) {
        Die(QStringLiteral("cannot finish %1").arg(temp_path));
    }
    // QFile::rename does not replace an existing file, so the old archive has to go first.
    QFile::remove(zip_path);
    if (!QFile::rename(temp_path, zip_path)) {
        Die(QStringLiteral("cannot move %1 into place").arg(zip_path));
    }
}

}  // namespace

// Builds every song in a temporary folder, writes the list beside them and packs the result.
// Returns 2 for wrong usage; any later failure ends in Die with 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_template_projects <output.zip>\n");
        return 2;
    }
    // Made absolute before the current folder changes; a relative argument would otherwise point
    // into the staging folder.
    const QString zip_path = QFileInfo(args[1]).absoluteFilePath();
    // Needed before the first song is built, since AddSection stops at a character that has no
    // reading.
    vynoa::LoadPinyinDictionary();

    QTemporaryDir staging;
    if (!staging.isValid() || !QDir::setCurrent(staging.path())) {
        Die(QStringLiteral("no staging folder"));
    }
    // Paths below are relative to the staging folder, so the project files
    // store the same relative path on every run.
    QJsonArray list;
    const vynoa::ProjectFileManager manager;
    for (const Song& song : Songs()) {
        const BuiltSong built = BuildSong(song);
        const QString folder = QStringLiteral("%1/%2").arg(QLatin1String(kTopFolder), song.name);
        // Made for each song, so a song without accompaniment still has an empty audio folder in
        // the archive.
        if (!QDir().mkpath(folder + QStringLiteral("/audio"))) {
            Die(QStringLiteral("cannot create %1").arg(folder));
        }
        if (!manager.SaveProjectFile(built.work, QStringLiteral("%1/%2.vynp3").arg(folder, song.name))) {
            Die(QStringLiteral("cannot save %1").arg(song.name));
        }
        // Only songs with chord text get this file.
        if (!built.chords.empty()) {
            EncodeAccompaniment(RenderAccompaniment(song, built),
                                QStringLiteral("%1/audio/%2_伴奏.m4a").arg(folder, song.name));
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), song.name);
        entry.insert(QStringLiteral("duration"), built.seconds);
        entry.insert(QStringLiteral("sort"), song.sort);
        entry.insert(QStringLiteral("singers"), QJsonArray{QString::fromUtf8(kDefaultSingerName)});
        entry.insert(QStringLiteral("key_points"), QJsonArray{song.key_point});
        list.append(entry);
        std::printf("%s: %d s, %d bars\n", song.name.toUtf8().constData(), built.seconds,
                    built.total_ticks / (song.beats * kTicksPerBeat));
    }
    // Has to be written before WriteArchive, which packs whatever lies in the folder at that
    // moment.
    WriteFile(QStringLiteral("%1/%2").arg(QLatin1String(kTopFolder), QLatin1String(kListName)),
              QJsonDocument(list).toJson(QJsonDocument::Indented));
    WriteArchive(QLatin1String(kTopFolder), zip_path);
    // Steps out of the staging folder before its destructor deletes it, as some systems refuse to
    // remove the current folder.
    QDir::setCurrent(QDir::rootPath());
    std::printf("wrote %s\n", QFile::encodeName(zip_path).constData());
    return 0;
}
