/*
 * Forms the date text and the document title that each print carries.
 */
#include "printing/PrintForm.h"

#include <QDate>

#include "engine/Vocabulary.h"

using namespace Qt::StringLiterals;

QString PrintDateText()
{
    return QDate::currentDate().toString(u"yyyy/MM/dd"_s) + u" 印刷"_s;
}

QString PrintDocumentTitle()
{
    return ProgramTitle();
}
