/*
 * Rewrites a pattern text before it is parsed, replacing literal characters with alternations
 * taken from dictionaries, and quotes pattern syntax in the strings it inserts. substitute first
 * tokenizes the whole pattern with the same scanner the parser uses, so it sees the same tokens.
 * It copies each token's own source text unchanged, except for literal characters outside classes.
 * Synonym dictionaries run before the fuzzy-character ones, so the second pass rescans the groups
 * the first pass wrote and may expand the literals inside them.
 */
#include "pattern/REPreProcessor.h"

#include <vector>

using namespace Qt::StringLiterals;

QString TREPreProcessor::QuoteRegExpChars(const QString &text)
{
    static const QString special = u"^(|)+*?.[]$\\"_s;
    QString out;
    // Twice the size is enough room if every character gets a backslash.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (special.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QString TREPreProcessor::Run(const QString &pattern)
{
    QString text = pattern;
    // Each stage works on the previous stage's output.
    if (UseSynonymDic)
        text = substitute(text, SynonymDics);
    if (UseFuzzyCharDic)
        text = substitute(text, FuzzyCharDics);
    return text;
}

QString TREPreProcessor::substitute(const QString &pattern, const QList<const TREDictionary *> &dics)
{
    std::vector<Token> tokens;
    TREScanner scanner(pattern);
    // The End token is stored too, so looking one token past a run (tokens[i + n]) stays inside
    // the vector.
    do {
        scanner.GetToken();
        tokens.push_back({scanner.Token, scanner.Code, scanner.tokenStart(), scanner.tokenEnd()});
    } while (scanner.Token != TREToken::End);

    // A token's source text, so escapes such as "\x41" are copied as written rather than as their
    // code.
    auto source = [&](const Token &t) { return pattern.mid(t.Start, t.End - t.Start); };
    auto isPostfix = [](TREToken kind) {
        return kind == TREToken::Star || kind == TREToken::Plus || kind == TREToken::QMark;
    };

    QString result;
    bool inClass = false;
    size_t i = 0;
    while (i < tokens.size()) {
        const Token &t = tokens[i];
        // Class state is tracked from the tokens; everything from "[" to "]" is copied verbatim.
        if (t.Kind == TREToken::LBra || t.Kind == TREToken::LBraNeg)
            inClass = true;
        else if (t.Kind == TREToken::RBra)
            inClass = false;
        if (t.Kind != TREToken::Char || inClass) {
            result += source(t);
            ++i;
            continue;
        }
        // runEnd is one past the last Char token of this run of consecutive literals.
        size_t runEnd = i;
        while (runEnd < tokens.size() && tokens[runEnd].Kind == TREToken::Char)
            ++runEnd;
        // Rewrite the run from its first token on.
        while (i < runEnd) {
            const QStringList *entryFound = nullptr;
            size_t fitted = 0;
            // The first fit wins, searching in dictionary order, then entry order, then string
            // order; it need not be the longest fit.
            for (const TREDictionary *dic : dics) {
                for (const QStringList &entry : *dic) {
                    for (const QString &s : entry) {
                        const size_t n = size_t(s.size());
                        if (n == 0 || i + n > runEnd)
                            continue;
                        bool fits = true;
                        for (size_t k = 0; k < n && fits; ++k)
                            fits = tokens[i + k].Code == s.at(qsizetype(k)).unicode();
                        // A postfix operator after a fit of several characters
                        // would repeat the whole group; only a one-character fit
                        // keeps the pattern's meaning there.
                        if (fits && n > 1 && isPostfix(tokens[i + n].Kind))
                            fits = false;
                        if (fits) {
                            entryFound = &entry;
                            fitted = n;
                            break;
                        }
                    }
                    if (entryFound)
                        break;
                }
                if (entryFound)
                    break;
            }
            if (!entryFound) {
                // With no fit, the character is copied as written and matching resumes at the next
                // one.
                result += source(tokens[i]);
                ++i;
                continue;
            }
            QStringList quoted;
            for (const QString &s : *entryFound)
                quoted << QuoteRegExpChars(s);
            // For example, the entry {a, b.c} fitted at "a" writes "(a|b\.c)", and the fitted
            // tokens are consumed.
            result += u'(' + quoted.join(u'|') + u')';
            i += fitted;
        }
    }
    return result;
}
