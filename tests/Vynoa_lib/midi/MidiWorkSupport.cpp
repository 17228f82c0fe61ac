/*
 * Turns note words and byte text into works and MIDI files, and turns patterns and tempo lists
 * back into strings that a test can compare. AddPattern parses the same word form that
 * DescribeNotes prints, so the two have to change together. A work is put together from the
 * outside in: MakeEmptyWork first, then AddSingTrack on that work, then AddPattern on the returned
 * track.
 */
#include "MidiWorkSupport.h"

#include "MidiTestSupport.h"
#include "midi/works/MidiProject.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace vynoa::test {

QString FixturePath(const QString& name) {
    // With VYNOA_TEST_DATA unset the path is relative, so it depends on the working directory of
    // the test.
    return QDir(qEnvironmentVariable("VYNOA_TEST_DATA")).filePath(QStringLiteral("midi/") + name);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A missing file and an empty one give the same result, so comparing two reads cannot tell
    // them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // WriteOnly truncates an existing file. A short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::string MidiOf(int division, const QStringList& track_bodies) {
    // Format 0 holds exactly one track, so two bodies, or none, make the header say format 1.
    std::string file = HeaderChunk(track_bodies.size() == 1 ? 0 : 1, static_cast<int>(track_bodies.size()), division);
    for (const QString& body : track_bodies) {
        file += TrackChunk(FromByteText(body));
    }
    return file;
}

QString DescribeNotes(const SingPattern& pattern) {
    QStringList out;
    for (const auto& note : pattern.GetNotes()) {
        out << QStringLiteral("%1+%2:%3:%4/%5")
                   .arg(note->GetStart())
                   .arg(note->GetWidth())
                   .arg(note->GetKey())
                   .arg(note->GetLyric(), note->GetPronouncing());
    }
    return out.join(QLatin1Char(' '));
}

QString DescribeTempos(const QList<std::shared_ptr<Tempo>>& tempos) {
    QStringList out;
    for (const auto& tempo : tempos) {
        // The two fixed decimals guarantee a point, so the zeros stripped are those after it:
        // "120.00" gives "120", "90.50" gives "90.5", and "100.00" keeps its whole part.
        out << QStringLiteral("%1@%2").arg(tempo->GetTick()).arg(QString::number(tempo->GetBpm(), 'f', 2).remove(
                                                                    QRegularExpression(QStringLiteral("\\.?0+$"))));
    }
    return out.join(QLatin1Char(' '));
}

QStringList DescribePatterns(const MidiProject& project) {
    QStringList out;
    for (const auto& pattern : project.patterns) {
        out << DescribeNotes(*pattern);
    }
    return out;
}

std::shared_ptr<Work> MakeEmptyWork(float bpm) {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, bpm);
    work->AddBeat(std::make_shared<Beat>(0, 4, 4));
    work->AddTone(std::make_shared<Tone>(0, QStringLiteral("C大调")));
    return work;
}

std::shared_ptr<SingTrack> AddSingTrack(Work& work, const QString& name) {
    auto track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
    track->SetName(name);
    work.AddTrack(track);
    return track;
}

std::shared_ptr<SingPattern> AddPattern(SingTrack& track, const QString& name, int real_pos, int real_dur,
                                        const QString& notes) {
    auto pattern = std::make_shared<SingPattern>(real_pos, real_dur);
    pattern->SetName(name);
    // The lyric stops at the first slash: "480+240:60:你/ni" gives start 480, width 240, key 60,
    // lyric 你 and pronunciation ni.
    static const QRegularExpression word(QStringLiteral("^(\\d+)\\+(\\d+):(\\d+):([^/]*)/(.*)$"));
    for (const QString& text : notes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = word.match(text);
        if (!m.hasMatch()) {
            // qFail records the failure but does not leave the calling test, which goes on with a
            // pattern that holds the notes read so far and was not added to the track.
            QTest::qFail(qPrintable(QStringLiteral("bad note word ") + text), __FILE__, __LINE__);
            return pattern;
        }
        auto note = std::make_shared<Note>(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        note->SetLyric(m.captured(4));
        note->SetPronouncing(m.captured(5));
        pattern->AddNote(note);
    }
    track.AddPattern(pattern);
    return pattern;
}

}  // namespace vynoa::test
