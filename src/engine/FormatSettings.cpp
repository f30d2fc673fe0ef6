/*
 * Holds the single run-wide FormatSettings and the date conversions that read it.
 * FixProgramFormats resets the settings and pins QLocale's default to Japanese without group
 * separators. DateToStr swaps the configured separator into the short format and formats through
 * the C locale. StrToDate takes either eight plain digits or three separated parts, and sends a
 * short year through ExpandTwoDigitYear.
 */
#include "engine/FormatSettings.h"

#include <algorithm>

#include <QLocale>

FormatSettings &Formats()
{
    static FormatSettings settings;
    return settings;
}

void FixProgramFormats()
{
    Formats() = FormatSettings();
    // Formatting through QLocale must not pick up the desktop's locale either.
    QLocale locale(QLocale::Japanese, QLocale::Japan);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

int ExpandTwoDigitYear(int twoDigitYear, const QDate &today)
{
    const int windowStart = today.year() - Formats().twoDigitYearWindow;
    // With window 50 in 2026 the start is 1976: 25 first gives 1925, which is below the start and
    // becomes 2025, while 80 gives 1980 and stays.
    int year = windowStart - windowStart % 100 + twoDigitYear;
    if (year < windowStart)
        year += 100;
    return year;
}

QString DateToStr(const QDate &date)
{
    if (!date.isValid())
        return QString();
    QString format = Formats().shortDateFormat;
    format.replace(QLatin1Char('/'), Formats().dateSeparator);
    // The C locale keeps the output independent of the default locale set above.
    return QLocale::c().toString(date, format);
}

QDate StrToDate(const QString &text, const QDate &today)
{
    // Eight digits are a whole date without its separators, as the date box
    // takes them typed in one run ("20261127").
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 8 && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QDate(trimmed.left(4).toInt(), trimmed.mid(4, 2).toInt(), trimmed.right(2).toInt());
    const QStringList parts = trimmed.split(Formats().dateSeparator);
    if (parts.size() != 3)
        return QDate();
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString part = parts.at(i).trimmed();
        if (part.isEmpty() || part.size() > (i == 0 ? 4 : 2))
            return QDate();
        numbers[i] = part.toInt(&ok);
        if (!ok || numbers[i] < 0)
            return QDate();
    }
    int year = numbers[0];
    // This goes by the typed width, not the value: "0025" stays year 25, while "25" goes through
    // the window.
    if (parts.at(0).trimmed().size() <= 2)
        year = ExpandTwoDigitYear(year, today);
    return QDate(year, numbers[1], numbers[2]);
}
