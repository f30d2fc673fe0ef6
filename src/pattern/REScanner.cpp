/*
 * Splits a pattern into tokens one code unit at a time, in two modes. Outside a class it reads
 * operators and literals; inside one it reads single characters and ranges until "]". The "["
 * branch of ScanToken switches the class mode on and ScanClassToken switches it off, so GetToken
 * picks the mode on each call. A NUL code unit or the end of the text yields End without moving
 * the position, so End repeats on every later call. Both modes share the escape reader, and errors
 * throw ERegExpParser with a 1-based position.
 */
#include "pattern/REScanner.h"

using namespace RegExpMessages;

namespace {

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit, so readEscape can stop there.
    return -1;
}

} // namespace

TREScanner::TREScanner(const QString &pattern)
    : m_pattern(pattern)
{
}

TREToken TREScanner::GetToken()
{
    // Clamped so the start of a token never lies past the text.
    m_tokenStart = std::min<int>(m_pos, int(m_pattern.size()));
    Token = m_inClass ? ScanClassToken() : ScanToken();
    return Token;
}

// The position moves on even past the end, so that putting back is always one
// step back whatever was read.
int TREScanner::getChar()
{
    const int at = m_pos++;
    // Past the end it reads 0, the same as an embedded NUL.
    return at < m_pattern.size() ? m_pattern.at(at).unicode() : 0;
}

void TREScanner::unGetChar()
{
    if (m_pos > 0)
        --m_pos;
}

void TREScanner::fail(const char16_t *message) const
{
    // Reports the 1-based index of the next unread unit, at most one past the last unit of the
    // text.
    throw ERegExpParser(QString::fromUtf16(message), std::min<int>(m_pos + 1, int(m_pattern.size()) + 1));
}

TREToken TREScanner::ScanToken()
{
    const int c = getChar();
    switch (c) {
    // 0 ends the pattern; stepping back keeps End repeating on later calls.
    case 0:
        unGetChar();
        return TREToken::End;
    case '$': return TREToken::LTail;
    case '(': return TREToken::LPar;
    case ')': return TREToken::RPar;
    case '*': return TREToken::Star;
    case '+': return TREToken::Plus;
    case '.': return TREToken::Dot;
    case '?': return TREToken::QMark;
    case ']': return TREToken::RBra;
    case '^': return TREToken::LHead;
    case '|': return TREToken::Union;
    case '[': {
        m_inClass = true;
        // The mode switches before "^" is checked, so the items after "[^" are also scanned in
        // class mode.
        if (getChar() == '^')
            return TREToken::LBraNeg;
        // Not "^": the character is put back so the class scanner reads it as the first item.
        unGetChar();
        return TREToken::LBra;
    }
    case '\\':
        // Outside a class an escape is always a literal: "\*" is code 42 and "\n" is 10.
        Code = readEscape();
        return TREToken::Char;
    default:
        Code = c;
        return TREToken::Char;
    }
}

TREToken TREScanner::ScanClassToken()
{
    int c = getChar();
    if (c == 0) {
        unGetChar();
        return TREToken::End;
    }
    // An unescaped "]" always closes the class; a literal "]" inside one must be escaped.
    if (c == ']') {
        m_inClass = false;
        return TREToken::RBra;
    }
    if (c == '\\')
        c = readEscape();
    Code = c;
    // Looks one code unit ahead for "-" to choose between a single character and a range.
    if (getChar() != '-') {
        unGetChar();
        return TREToken::Char;
    }
    int last = getChar();
    if (last == ']' || last == 0) {
        // "-" just before "]" (or the end) is the character itself.
        unGetChar();
        unGetChar();
        return TREToken::Char;
    }
    if (last == '\\')
        last = readEscape();
    // Reversed bounds such as "z-a" are an error; equal bounds make a one-code range.
    if (last < c)
        fail(kBadRange);
    RangeEnd = last;
    return TREToken::CharRange;
}

int TREScanner::readEscape()
{
    const int c = getChar();
    switch (c) {
    case 0:
        unGetChar();
        // fail never returns, so control never falls through into case 'b'.
        fail(kNeedCharAfterBackslash);
    case 'b': return 8;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'x': {
        int value = 0;
        int digits = 0;
        // Reads up to four hex digits, as many as a UTF-16 code unit needs: "\x41z" gives 0x41 and
        // leaves "z" unread.
        while (digits < 4) {
            const int d = hexValue(getChar());
            if (d < 0) {
                unGetChar();
                break;
            }
            value = value * 16 + d;
            ++digits;
        }
        if (digits == 0)
            fail(kBadHex);
        return value;
    }
    default:
        break;
    }
    // An octal digit starts an octal value; "\101" is 65.
    if (c >= '0' && c <= '7') {
        int value = c - '0';
        // Reads up to six digits in all and fails as soon as the value passes 0xFFFF; "\200000"
        // reaches 65536 and fails.
        for (int digits = 1; digits < 6; ++digits) {
            const int d = getChar();
            if (d < '0' || d > '7') {
                unGetChar();
                break;
            }
            value = value * 8 + (d - '0');
            if (value > 0xFFFF)
                fail(kBadOctal);
        }
        return value;
    }
    // Any other escaped character stands for itself: "\." is ".".
    return c;
}
