/*
 * Turns a pattern into a parse tree by recursive descent over the scanner's tokens, with one
 * method per grammar rule. Each rule starts on a token no one has consumed yet and leaves the
 * scanner on the first token it did not consume. Errors throw ERegExpParser with the scanner's
 * 1-based position. After the root is parsed, a leftover token is an error, and the leaf ranges
 * are split so that no two overlap. A negated class is parsed into a scratch tree and rebuilt in
 * the main tree as what is left of the ranges of "." once its ranges are cut away.
 */
#include "pattern/REParser.h"

#include <utility>
#include <vector>

using namespace RegExpMessages;

TREParser::TREParser(const QString &pattern)
    : m_scanner(pattern)
{
}

void TREParser::fail(const char16_t *message) const
{
    throw ERegExpParser(QString::fromUtf16(message), m_scanner.position());
}

void TREParser::Parse()
{
    // Primes the first token; every rule reads Token before it calls next.
    next();
    m_tree.Root = pattern();
    // pattern() can stop short of End only on a stray ")", as in "a)b".
    if (m_scanner.Token != TREToken::End)
        fail(kSurplus);
    m_tree.SplitRanges();
}

TRENode *TREParser::pattern()
{
    TRENode *node = term();
    while (m_scanner.Token == TREToken::Union) {
        next();
        // Left-associative: "a|b|c" becomes (a|b)|c.
        node = m_tree.MakeNode(TRENodeKind::Union, node, term());
    }
    return node;
}

TRENode *TREParser::term()
{
    auto ends = [this] {
        const TREToken t = m_scanner.Token;
        return t == TREToken::Union || t == TREToken::RPar || t == TREToken::End;
    };
    if (ends())
        return m_tree.MakeNode(TRENodeKind::Empty);
    TRENode *node = factor();
    while (!ends())
        node = m_tree.MakeNode(TRENodeKind::Concat, node, factor());
    return node;
}

TRENode *TREParser::factor()
{
    TRENode *node = primary();
    switch (m_scanner.Token) {
    case TREToken::Star:
        next();
        return m_tree.MakeNode(TRENodeKind::Closure, node);
    case TREToken::Plus:
        next();
        // x+ becomes x followed by x*; the same subtree node is referenced twice.
        return m_tree.MakeNode(TRENodeKind::Concat, node, m_tree.MakeNode(TRENodeKind::Closure, node));
    case TREToken::QMark:
        next();
        // x? becomes x | Empty.
        return m_tree.MakeNode(TRENodeKind::Union, node, m_tree.MakeNode(TRENodeKind::Empty));
    default:
        return node;
    }
}

TRENode *TREParser::primary()
{
    TRENode *node = nullptr;
    switch (m_scanner.Token) {
    case TREToken::Char:
        // A literal is a one-code range leaf, shared with any equal literal or class item.
        node = m_tree.MakeLeaf(m_scanner.Code, m_scanner.Code);
        next();
        return node;
    case TREToken::LPar:
        next();
        node = pattern();
        if (m_scanner.Token != TREToken::RPar)
            fail(kNeedRightParen);
        next();
        return node;
    case TREToken::LBra:
        next();
        node = charClass(m_tree);
        // charClass stops on "]" without consuming it, so this next() steps past it.
        next();
        return node;
    case TREToken::LBraNeg:
        next();
        node = negatedClass();
        next();
        return node;
    case TREToken::Dot:
        next();
        return m_tree.MakeAnyChar();
    case TREToken::LHead:
        next();
        return m_tree.MakeAnchor(TRENodeKind::LHead, '^');
    case TREToken::LTail:
        next();
        return m_tree.MakeAnchor(TRENodeKind::LTail, '$');
    default:
        // fail never returns, so no value follows it; a leading "*", as in "*a", ends here.
        fail(kNeedOperand);
    }
}

// Ends with the scanner on the closing "]".
TRENode *TREParser::charClass(TREParseTree &tree)
{
    TRENode *node = nullptr;
    for (;;) {
        TRENode *item = nullptr;
        switch (m_scanner.Token) {
        case TREToken::Char:
            item = tree.MakeLeaf(m_scanner.Code, m_scanner.Code);
            break;
        case TREToken::CharRange:
            item = tree.MakeLeaf(m_scanner.Code, m_scanner.RangeEnd);
            break;
        case TREToken::RBra:
            // "[]" is rejected, because the scanner reads a "]" right after "[" as the closing
            // bracket.
            if (!node)
                fail(kBadClass);
            return node;
        default:
            // In a class the scanner yields only Char, CharRange, RBra or End, so this is reached
            // on End: the class was never closed.
            fail(kNeedRightBracket);
        }
        // Items are joined left-nested: [abc] becomes (a|b)|c.
        node = node ? tree.MakeNode(TRENodeKind::Union, node, item) : item;
        next();
    }
}

// What "." matches less the items: the class's ranges are cut out of the
// ranges of "." one by one.
TRENode *TREParser::negatedClass()
{
    // The items go into a scratch tree, so neither their leaves nor the pieces SplitRanges makes
    // from them enter the main tree.
    TREParseTree scratch;
    charClass(scratch);
    // After the split, the scratch leaves are disjoint and together cover exactly the class's
    // codes.
    scratch.SplitRanges();
    std::vector<std::pair<int, int>> ranges;
    for (const auto &r : TREParseTree::AnyRanges)
        ranges.emplace_back(r[0], r[1]);
    for (const TRENode *leaf : scratch.leaves()) {
        std::vector<std::pair<int, int>> rest;
        // Each range is kept, trimmed at one end, or split in two around the leaf. For example,
        // 14..0xFFFF cut by 'a'..'z' (97..122) leaves 14..96 and 123..0xFFFF.
        for (const auto &[low, high] : ranges) {
            if (high < leaf->Low || leaf->High < low) {
                rest.emplace_back(low, high);
                continue;
            }
            if (low < leaf->Low)
                rest.emplace_back(low, leaf->Low - 1);
            if (leaf->High < high)
                rest.emplace_back(leaf->High + 1, high);
        }
        ranges = std::move(rest);
    }
    // Everything cut away: a leaf on NUL, which never matches.
    if (ranges.empty())
        return m_tree.MakeLeaf(0, 0);
    TRENode *node = nullptr;
    for (const auto &[low, high] : ranges) {
        // These leaves are made in the main tree, so they are shared with any equal ranges already
        // there.
        TRENode *leaf = m_tree.MakeLeaf(low, high);
        node = node ? m_tree.MakeNode(TRENodeKind::Union, node, leaf) : leaf;
    }
    return node;
}
