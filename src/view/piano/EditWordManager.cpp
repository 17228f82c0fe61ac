#include "view/piano/EditWordManager.h"

#include <QDebug>
#include <QList>
#include <QPair>

#include <string>
#include <vector>

#include "util/pinyin/pinyin_util.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "works/bean/note/Note.h"

namespace vynoa {

namespace {

const QString kDash = QStringLiteral("-");

// The Han characters a note can sing, each one UTF-16 unit.
bool IsHan(QChar c) {
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLatin(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// How a digit is sung.
QString NumeralReading(QChar digit) {
    static const char* const kReadings[] = {"ling", "yi", "er", "san", "si", "wu", "liu", "qi", "ba", "jiu"};
    return QLatin1String(kReadings[digit.unicode() - '0']);
}

}  // namespace

void EditWordManager::SetEditMode(bool mode) {
    if (edit_mode == mode) {
        return;
    }
    edit_mode = mode;
    emit EditModeChanged(edit_mode);
}

QStringList EditWordManager::SplitWords(const QString& text) {
    QStringList words;
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) {
            words.append(run);
            run.clear();
        }
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            continue;
        }
        if (c == QLatin1Char('-') || IsHan(c) || IsDigit(c)) {
            flush();
            words.append(QString(c));
        } else if (IsLatin(c)) {
            run.append(c.toLower());
        } else {
            flush();
        }
    }
    flush();
    return words;
}

void EditWordManager::ApplyWords(PianoState* state, int start, const QStringList& words) {
    const QList<SingNoteItem*> items = state->SortedNoteItems();
    // Single Han characters, in order, to be read again in each other's
    // context once all words are placed.
    QList<QPair<SingNoteItem*, QChar>> han;
    for (int i = std::max(start, 0); i < items.size() && i - start < words.size(); ++i) {
        SingNoteItem* item = items.at(i);
        const QString& word = words.at(i - start);
        if (word == item->GetNote()->GetLyric()) {
            continue;
        }
        item->BeginTempEdit();
        if (word == kDash) {
            if (i == 0) {
                continue;
            }
            item->SetEditLyric(kDash, kDash);
            SingNoteItem* previous = items.at(i - 1);
            previous->BeginTempEdit();
            // The previous note ends where this one starts, longer or shorter.
            // Notes that start together cannot meet that way: the previous
            // one keeps its length rather than shrink to nothing.
            const int width = item->EditStart() - previous->EditStart();
            if (width > 0) {
                previous->SetEditWidth(width);
            }
            continue;
        }
        QString reading = QString::fromStdString(LyricToPinyin(word));
        if (reading.isEmpty()) {
            reading = word;
        }
        if (word.size() == 1 && IsDigit(word.front())) {
            reading = NumeralReading(word.front());
        } else if (word.size() == 1 && IsHan(word.front())) {
            han.append({item, word.front()});
        }
        item->SetEditLyric(word, reading);
    }

    if (han.size() >= 2) {
        QString joined;
        for (const auto& entry : std::as_const(han)) {
            joined.append(entry.second);
        }
        const std::vector<std::string> readings = LyricToPinyinList(joined);
        // A list that does not match character for character cannot be
        // trusted; the single-character readings stay then.
        if (readings.size() == static_cast<size_t>(han.size())) {
            QStringList used;
            for (int k = 0; k < han.size(); ++k) {
                const QString reading = QString::fromStdString(readings[k]);
                used.append(reading);
                if (!reading.isEmpty()) {
                    SingNoteItem* item = han.at(k).first;
                    item->SetEditLyric(item->Lyric(), reading);
                }
            }
            qDebug().noquote() << "edit word manager handle py: " << used;
        }
    }

    state->CommitNoteItems(false, true);
}

}  // namespace vynoa
