#include "view/piano/EditWordManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/audio/AudioControl.h"
#include "view/undo/EditStep.h"
#include "util/pinyin/pinyin_util.h"
#include "view/piano/PianoState.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/TextEditItem.h"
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

EditWordManager::EditWordManager() {
    AudioControl* control = AudioControl::GetInstance();
    // Typed text is part of the song the pass is to sing: the edit mode ends,
    // and commits, while the model may still change.
    connect(control, &AudioControl::PassAboutToStart, this, [this] {
        if (edit_mode) {
            SetEditMode(false);
        }
    });
    connect(control, &AudioControl::PassFinished, this, &EditWordManager::OnPassFinished);
}

void EditWordManager::CommitEdits(PianoState* target) {
    if (!target) {
        return;
    }
    if (!EditStep::GateOpen()) {
        // Pushing now would change the notes under the rendering thread.
        held = target;
        return;
    }
    target->CommitNoteItems(false, true);
}

void EditWordManager::OnPassFinished() {
    if (PianoState* target = held.data()) {
        held.clear();
        // Everything gathered during the pass becomes one step.
        target->CommitNoteItems(false, true);
    }
}

void EditWordManager::SetEditMode(bool mode) {
    const bool was = edit_mode;
    if (!mode) {
        StartEdit(nullptr);
        // Pronunciations changed with Tab wait in their notes' edit copies;
        // leaving the edit mode commits them even when the editor is empty.
        if (was && state) {
            CommitEdits(state);
        }
    }
    edit_mode = mode;
    if (was != mode) {
        emit EditModeChanged(edit_mode);
    }
}

QLineEdit* EditWordManager::Editor() {
    if (!editor) {
        editor = new QLineEdit;
        editor->setContextMenuPolicy(Qt::NoContextMenu);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->setFixedSize(TextEditItem::kEditorWidth, TextEditItem::kEditorHeight);
        editor->installEventFilter(this);
        // The box shows the whole text being typed.
        connect(editor.data(), &QLineEdit::textChanged, this, &EditWordManager::FitEditor);
        // The editor has no parent; it must not outlive the application
        // object, and no event loop runs after quitting to delete it later.
        connect(qApp, &QCoreApplication::aboutToQuit, editor.data(), [this] {
            if (current) {
                current->SetEditor(nullptr);
                current = nullptr;
            }
            // The filter would see the editor's last events while it is half
            // destroyed (no longer a QLineEdit).
            editor->removeEventFilter(this);
            delete editor;
        });
    }
    return editor;
}

void EditWordManager::StartEdit(TextEditItem* item) {
    const bool was_moving = std::exchange(moving, true);
    // The box being left is committed before the limits of the next box
    // apply, so a long lyric left by a click on a pronunciation box is kept
    // whole.
    CommitText(item);
    QLineEdit* line = Editor();
    if (current) {
        current->SetEditor(nullptr);
    }
    current = item;
    if (!item) {
        // Back to its resting size once the edit ends.
        line->setFixedWidth(TextEditItem::kEditorWidth);
    }
    if (item) {
        if (item->IsLyric()) {
            line->setValidator(nullptr);
            line->setMaxLength(1000);
        } else {
            line->setMaxLength(kPronunciationMaxLength);
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z]+$")), line));
        }
        line->setText(item->Text());
        FitEditor();
        item->SetEditor(line);
        line->show();
        if (!line->hasFocus()) {
            line->setFocus(Qt::OtherFocusReason);
        }
        line->selectAll();
        if (auto* note_item = static_cast<SingNoteItem*>(item->parentItem())) {
            state = note_item->GetState();
        }
    }
    moving = was_moving;
}

void EditWordManager::FitEditor() {
    if (!editor || !current) {
        return;
    }
    // The text, the frame and the margins Qt's line edit keeps around it,
    // and room for the cursor after the last character.
    constexpr int kFrameAndMargins = 2 * 2 + 2 * 2 + 2;
    const QMargins margins = editor->textMargins() + editor->contentsMargins();
    const int text = editor->fontMetrics().horizontalAdvance(editor->text()) + margins.left() + margins.right() +
                     kFrameAndMargins;
    int note = 0;
    if (auto* note_item = static_cast<SingNoteItem*>(current->parentItem())) {
        note = static_cast<int>(std::ceil(note_item->BodyRect().width()));
    }
    editor->setFixedWidth(std::max({static_cast<int>(TextEditItem::kEditorWidth), note, text}));
}

void EditWordManager::CommitText(TextEditItem* next) {
    Q_UNUSED(next);
    if (!current || !editor || !state) {
        return;
    }
    const QString text = editor->text();
    if (text.isEmpty()) {
        return;
    }
    auto* note_item = static_cast<SingNoteItem*>(current->parentItem());
    if (!current->IsLyric()) {
        // Waits in the edit copy until the next commit of the edit mode.
        note_item->BeginTempEdit();
        note_item->SetEditLyric(note_item->Lyric(), text.toLower());
        note_item->RefreshTexts();
        return;
    }
    const QStringList words = SplitWords(text);
    if (words.isEmpty()) {
        return;
    }
    const int index = state->SortedNoteItems().indexOf(note_item);
    if (index >= 0) {
        ApplyWords(state, index, words);
    }
}

void EditWordManager::EditNext() {
    if (!current || !state) {
        return;
    }
    auto* note_item = static_cast<SingNoteItem*>(current->parentItem());
    const QList<SingNoteItem*> items = state->SortedNoteItems();
    const int index = items.indexOf(note_item);
    if (index < 0) {
        return;
    }
    if (index + 1 >= items.size()) {
        SetEditMode(false);
        return;
    }
    SingNoteItem* next = items.at(index + 1);
    StartEdit(current->IsLyric() ? next->LyricText() : next->PronunciationText());
}

void EditWordManager::ItemGone(TextEditItem* item) {
    if (item != current) {
        return;
    }
    current = nullptr;
    if (edit_mode) {
        edit_mode = false;
        // Told once the deletion is over: listeners walk the note items.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!edit_mode) {
                    emit EditModeChanged(false);
                }
            },
            Qt::QueuedConnection);
    }
}

void EditWordManager::EndLater() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (edit_mode) {
                SetEditMode(false);
            }
        },
        Qt::QueuedConnection);
}

bool EditWordManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor && edit_mode) {
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape belongs to the box, not to the window's shortcut (the
            // deselection) that would leave the box open.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                // The box closes and its note keeps what it had: the typed
                // text goes before the end commits.
                editor->clear();
                EndLater();
                return true;
            }
            if (key == Qt::Key_Tab) {
                QMetaObject::invokeMethod(this, &EditWordManager::EditNext, Qt::QueuedConnection);
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndLater();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && !moving) {
            EndLater();
        }
    }
    return QObject::eventFilter(watched, event);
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

    CommitEdits(state);
}

}  // namespace vynoa
