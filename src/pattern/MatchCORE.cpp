#include "pattern/MatchCORE.h"

#include "pattern/RE_DFA.h"

// ---- composed texts ------------------------------------------------------------

namespace {

// The length of the character at i (a surrogate pair counts as one).
int charLength(const QString &text, int i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

// Whether the character at i combines with what stands before it by itself
// (a sound mark, an accent): it never starts a piece of its own.
bool combines(const QString &text, int i)
{
    const char32_t c = charLength(text, i) == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                : char32_t(text.at(i).unicode());
    return QChar::combiningClass(c) != 0;
}

} // namespace

TComposedText::TComposedText(const QString &stored) : m_storedSize(int(stored.size()))
{
    m_text = stored.normalized(QString::NormalizationForm_C);
    if (m_text == stored)
        return;
    // The stored text in pieces, each a character with the marks that follow
    // it, composed piece by piece; two pieces that compose with each other
    // (Hangul syllables from their letters) are taken as one.
    m_text.clear();
    QString piece;
    int pieceStart = 0;
    auto flush = [&](int end) {
        if (piece.isEmpty())
            return;
        const QString composed = piece.normalized(QString::NormalizationForm_C);
        for (qsizetype k = 0; k < composed.size(); ++k) {
            m_from << pieceStart;
            m_to << end;
        }
        m_text += composed;
        piece.clear();
    };
    int i = 0;
    while (i < m_storedSize) {
        int end = i + charLength(stored, i);
        while (end < m_storedSize && combines(stored, end))
            end += charLength(stored, end);
        const QString next = stored.mid(i, end - i);
        const bool joins = !piece.isEmpty()
                           && (piece + next).normalized(QString::NormalizationForm_C)
                                  != piece.normalized(QString::NormalizationForm_C)
                                         + next.normalized(QString::NormalizationForm_C);
        if (!joins) {
            flush(i);
            pieceStart = i;
        }
        piece += next;
        i = end;
    }
    flush(m_storedSize);
}

int TComposedText::composedPos(int storedPos) const
{
    if (m_from.isEmpty())
        return storedPos;
    for (int k = 0; k < m_from.size(); ++k)
        if (m_to.at(k) > storedPos)
            return k;
    return int(m_text.size());
}

void TComposedText::storedSpan(int start, int length, int &storedStart, int &storedLength) const
{
    if (m_from.isEmpty()) {
        storedStart = start;
        storedLength = length;
        return;
    }
    storedStart = start < m_from.size() ? m_from.at(start) : m_storedSize;
    const int end = length > 0 ? m_to.at(start + length - 1) : storedStart;
    storedLength = end - storedStart;
}

// ---- matching -------------------------------------------------------------------

TMatchCORE::TMatchCORE(QObject *parent)
    : TRegularExpression(parent)
{
}

// The end of the longest match that starts at pos in the given state, or -1.
// A line-end anchor counts before a line separator or at the end of the text.
int TMatchCORE::run(const char16_t *text, int len, int pos, int state) const
{
    const TRE_DFA &dfa = currentDFA();
    const char16_t separator = LineSeparator == mcls_CRLF ? u'\r' : u'\n';
    const bool tail = dfa.LineTailAnchored;
    int best = -1;
    for (;;) {
        if (dfa.isFinal(state))
            best = pos;
        else if (tail && (pos == len || text[pos] == separator)) {
            const int t = dfa.tailTarget(state);
            if (t >= 0 && dfa.isFinal(t))
                best = pos;
        }
        if (pos == len)
            return best;
        const int next = dfa.step(state, dfa.classOf(text[pos]));
        if (next < 0)
            return best;
        state = next;
        ++pos;
    }
}

bool TMatchCORE::find(const QString &text, int from, bool nonEmpty, int &start, int &length) const
{
    const TComposedText composed(text);
    int at = 0, len = 0;
    if (!findComposed(composed.text(), composed.composedPos(from), nonEmpty, at, len))
        return false;
    composed.storedSpan(at, len, start, length);
    return true;
}

bool TMatchCORE::findComposed(const QString &text, int from, bool nonEmpty, int &start, int &length) const
{
    const TRE_DFA &dfa = currentDFA();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    const int len = int(text.size());
    const int startState = dfa.StartState;
    const int head = dfa.LineHeadAnchored ? dfa.headTarget(startState) : -1;
    // Where a match must begin with a character the start state takes (it
    // cannot be empty, or an empty one does not count), positions with other
    // characters are passed over at once. Line starts need every position.
    const bool canSkip = head < 0 && (nonEmpty || (!dfa.isFinal(startState) && !dfa.LineTailAnchored));
    for (int pos = from; pos <= len; ++pos) {
        if (canSkip) {
            while (pos < len && !dfa.startsWith(dfa.classOf(s[pos])))
                ++pos;
            if (pos == len)
                return false;
        }
        int end = run(s, len, pos, startState);
        if (head >= 0 && (pos == 0 || s[pos - 1] == u'\n')) {
            const int anchored = run(s, len, pos, head);
            if (anchored > end)
                end = anchored;
        }
        if (end > pos || (end == pos && !nonEmpty)) {
            start = pos;
            length = end - pos;
            return true;
        }
    }
    return false;
}
