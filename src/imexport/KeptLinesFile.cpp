/*
 * Maps the kinds of records in a file of kept lines to the words the file writes for them and
 * back, and reads the file's mark from its second line.
 */
#include "imexport/KeptLinesFile.h"

#include <array>
#include <utility>

namespace KeptLinesFile {

namespace {

// One table serves both directions: a word not in it reads as Kind::None, and a kind not in it
// writes as an empty string.
const std::array<std::pair<Kind, QStringView>, 4> Words{{{Kind::Added, u"追加"},
                                                          {Kind::Before, u"変更前"},
                                                          {Kind::After, u"変更後"},
                                                          {Kind::Deleted, u"削除"}}};

} // namespace

QString kindWord(Kind kind)
{
    for (const auto &[k, word] : Words)
        if (k == kind)
            return word.toString();
    return QString();
}

Kind kindOf(const QString &word)
{
    for (const auto &[k, w] : Words)
        if (w == word)
            return k;
    return Kind::None;
}

QString markOf(const QStringList &secondLine)
{
    if (secondLine.size() != 2 || secondLine.first() != Heading)
        return QString();
    return secondLine.at(1).trimmed();
}

} // namespace KeptLinesFile
