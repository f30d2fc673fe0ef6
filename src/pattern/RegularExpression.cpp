/*
 * Compiles patterns into automata (parser, then NFA, then DFA) and keeps them in a
 * most-recent-first cache. SetRegExp looks up the normalized, preprocessed text. A hit only moves
 * the current index; a miss inserts a new entry at index 1 and compiles it there.
 */
#include "pattern/RegularExpression.h"

#include "pattern/REParser.h"
#include "pattern/RE_DFA.h"
#include "pattern/RE_NFA.h"

TRegularExpression::TRegularExpression(QObject *parent)
    : QObject(parent)
{
    m_cache.reserve(CacheCapacity);
    // Entry 0 is filled here and never moved, because later inserts go in at index 1.
    m_cache.append({QString(), Compile(QString())});
}

TRegularExpression::~TRegularExpression() = default;

int TRegularExpression::LineHeadChar() const { return kRELineHeadCode; }
int TRegularExpression::LineTailChar() const { return kRELineTailCode; }

std::shared_ptr<TRE_DFA> TRegularExpression::Compile(const QString &pattern)
{
    ++m_compileCount;
    // The automaton keeps a reference to its NFA only while it is built.
    TREParser parser(pattern);
    parser.Parse();
    // The virtual line codes go into the NFA, so an override of LineHeadChar or LineTailChar
    // changes the codes the automaton matches.
    TRE_NFA nfa(parser, LineTailChar(), LineHeadChar());
    nfa.Build();
    auto dfa = std::make_shared<TRE_DFA>(nfa);
    dfa->Build();
    return dfa;
}

void TRegularExpression::SetRegExp(const QString &value)
{
    // Texts are matched in their composed form (NFC), so the pattern is too.
    const QString text = m_preProcessor.Run(value.normalized(QString::NormalizationForm_C));
    for (int i = 0; i < m_cache.size(); ++i) {
        if (m_cache.at(i).text == text) {
            m_current = i;
            m_regExp = value;
            return;
        }
    }
    // Making room drops the oldest entry before compiling, so this entry stays gone even if the
    // compile throws.
    if (m_cache.size() >= CacheCapacity)
        m_cache.removeLast();
    m_cache.insert(1, {text, nullptr});
    try {
        m_cache[1].dfa = Compile(text);
    } catch (...) {
        // Index 0 is chosen on failure because the insert and the removal shift the indices that
        // m_current could refer to.
        m_cache.removeAt(1);
        m_current = 0;
        m_regExp.clear();
        throw;
    }
    m_current = 1;
    m_regExp = value;
}

QStringList TRegularExpression::cachedPatterns() const
{
    QStringList out;
    for (const Entry &e : m_cache)
        out << e.text;
    return out;
}

QString TRegularExpression::currentPattern() const { return m_cache.at(m_current).text; }
