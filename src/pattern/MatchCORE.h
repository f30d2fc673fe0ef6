#pragma once

#include <QList>
#include <QString>

#include "pattern/RegularExpression.h"

enum TMatchCORE_LineSeparator { mcls_CRLF, mcls_LF };

// A text in its composed form (NFC) with the way back to the positions of the
// text as stored. Text pasted from other systems may hold "が" as "か" and a
// combining sound mark; searches compare the composed forms, so that
// canonically equal texts match, and report what they find in the stored text.
class TComposedText
{
public:
    explicit TComposedText(const QString &stored);
    // The composed form; the stored text itself when it is composed already.
    const QString &text() const { return m_text; }
    // The composed position of a stored position (the start of its character).
    int composedPos(int storedPos) const;
    // The stored span of a composed span: whole characters of the stored text.
    void storedSpan(int start, int length, int &storedStart, int &storedLength) const;

private:
    QString m_text;
    // Per composed unit, the stored span of the characters it was made from;
    // empty when the stored text is composed already.
    QList<int> m_from;
    QList<int> m_to;
    int m_storedSize = 0;
};

// Runs the current automaton over texts: leftmost, then longest match, with
// line anchors. Texts and results are in UTF-16 code units of the text given;
// the text is matched in its composed form (TComposedText).
class TMatchCORE : public TRegularExpression
{
    Q_OBJECT
public:
    explicit TMatchCORE(QObject *parent = nullptr);

    TMatchCORE_LineSeparator LineSeparator = mcls_CRLF;

protected:
    // The leftmost-longest match from position from on (0-based); with
    // nonEmpty, a position whose longest match is empty does not count. False
    // when there is none.
    bool find(const QString &text, int from, bool nonEmpty, int &start, int &length) const;

private:
    int run(const char16_t *text, int len, int pos, int state) const;
    bool findComposed(const QString &text, int from, bool nonEmpty, int &start, int &length) const;
};
