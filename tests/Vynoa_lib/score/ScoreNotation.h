#pragma once
// Hand-written quantified scores for the score tests.
//
// A score is written as tokens separated by blanks, in time order:
//   _0.5          a rest of 0.5 s
//   啦1.0         a sung syllable, lyric 啦, head note of 1.0 s (key 60)
//   la0.4b0.5c0.1 modifiers: breath 0.5 s, consonant 0.1 s, k<key>
//   啦1.0+0.5     a continuation note ("-") of 0.5 s on the same syllable

#include "ai/data/QuantifiedScore.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace score_test {

inline std::shared_ptr<vynoa::QuantifiedSyllable> ParseSyllable(const QString& token) {
    static const QRegularExpression kToken(
        QStringLiteral("^([^0-9.+]+)([0-9.]+)((?:[bck][0-9.]+)*)((?:\\+[0-9.]+)*)$"));
    static const QRegularExpression kModifier(QStringLiteral("([bck])([0-9.]+)"));
    const QRegularExpressionMatch match = kToken.match(token);
    if (!match.hasMatch()) {
        throw std::invalid_argument(token.toStdString());
    }
    auto syllable = std::make_shared<vynoa::QuantifiedSyllable>();
    const QString lyric = match.captured(1);
    const double duration = match.captured(2).toDouble();
    if (lyric == QStringLiteral("_")) {
        syllable->notes_.append(std::make_shared<vynoa::QuantifiedNote>(0, duration, QString(), QString()));
        return syllable;
    }
    auto head = std::make_shared<vynoa::QuantifiedNote>(60, duration, lyric, QString());
    auto modifiers = kModifier.globalMatch(match.captured(3));
    while (modifiers.hasNext()) {
        const auto m = modifiers.next();
        const double value = m.captured(2).toDouble();
        if (m.captured(1) == QStringLiteral("b")) {
            head->breath_len_ = value;
        } else if (m.captured(1) == QStringLiteral("c")) {
            head->consonant_len_ = value;
        } else {
            head->key_ = static_cast<int>(value);
        }
    }
    syllable->notes_.append(head);
    const QStringList continuations = match.captured(4).split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString& length : continuations) {
        syllable->notes_.append(
            std::make_shared<vynoa::QuantifiedNote>(head->key_, length.toDouble(), QStringLiteral("-"), QString()));
    }
    return syllable;
}

inline std::shared_ptr<vynoa::QuantifiedScore> MakeScore(double start, const QString& text) {
    auto score = std::make_shared<vynoa::QuantifiedScore>();
    score->start_time_ = start;
    for (const QString& token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        score->syllables_.append(ParseSyllable(token));
    }
    return score;
}

}  // namespace score_test
