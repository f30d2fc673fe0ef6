/*
 * Data-driven QtTest cases for reading exchange files. They cover SplitLine's field rule,
 * ExchangeRecords joining quoted line breaks, ParseAmount's raw four-decimal values,
 * ParseExchangeDate and FormatExchangeDate, and decodeExchangeText's encoding choice, bad-line
 * list and refusals. Each _data slot builds rows that the slot of the same name fetches and
 * compares. Japanese text is turned into bytes with toShiftJis or toUtf8, so every check runs
 * through the real decoding path.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "TestEnv.h"
#include "imexport/ExchangeText.h"
#include "platform/system/ShiftJis.h"

using namespace Qt::StringLiterals;

// Reading exchange files as text: encodings, line ends, the splitting rule,
// amounts and dates as statements write them.
class TestExchangeText : public QObject
{
    Q_OBJECT

private slots:
    // Columns are the line, the delimiter, the quote character (an empty column means no quoting),
    // the expected fields, and whether the unclosed-quote flag must be set.
    void splitLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("broken");
        QTest::newRow("plain") << u"a,b,c"_s << u","_s << u"\""_s << QStringList{u"a"_s, u"b"_s, u"c"_s} << false;
        // Inside a quoted field, a doubled quote comes back as a single quote and the comma stays
        // in the text.
        QTest::newRow("quoted comma and doubled quote")
            << u"\"1,234\",\"say \"\"hi\"\"\",x"_s << u","_s << u"\""_s
            << QStringList{u"1,234"_s, u"say \"hi\""_s, u"x"_s} << false;
        QTest::newRow("empty fields") << u"a,,c"_s << u","_s << u"\""_s << QStringList{u"a"_s, u""_s, u"c"_s} << false;
        // A delimiter at the end makes a last, empty field, giving three fields in all.
        QTest::newRow("trailing delimiter") << u"a,b,"_s << u","_s << u"\""_s
                                            << QStringList{u"a"_s, u"b"_s, u""_s} << false;
        // Blanks at either end of a field are dropped: "  a " gives "a".
        QTest::newRow("blanks around fields skipped") << u"  a ,  b"_s << u","_s << u"\""_s
                                                      << QStringList{u"a"_s, u"b"_s} << false;
        QTest::newRow("tab, quote none keeps blank") << u"a b\tc"_s << u"\t"_s << QString()
                                                     << QStringList{u"a b"_s, u"c"_s} << false;
        // Only the delimiter separates fields: a blank inside an unquoted
        // field is part of it, whatever the quote setting.
        QTest::newRow("tab with quote keeps blank")
            << u"a b\tc"_s << u"\t"_s << u"\""_s << QStringList{u"a b"_s, u"c"_s} << false;
        QTest::newRow("comma with quote keeps blanks")
            << u"2026/11/02,ATM 引出,200"_s << u","_s << u"\""_s << QStringList{u"2026/11/02"_s, u"ATM 引出"_s, u"200"_s}
            << false;
        QTest::newRow("tab kept inside a comma field") << u"駅前\tベーカリー , 1 2 ,x"_s << u","_s << u"\""_s
                                                       << QStringList{u"駅前\tベーカリー"_s, u"1 2"_s, u"x"_s} << false;
        // With a space as delimiter, every space separates fields: the two spaces between b and c
        // give an empty field, for four fields.
        QTest::newRow("space delimiter: every space") << u"a b  c"_s << u" "_s << u"\""_s
                                                      << QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s} << false;
        // A quote that does not open the field is kept as an ordinary character.
        QTest::newRow("quote inside an unquoted field") << u"5\"ディスク,x"_s << u","_s << u"\""_s
                                                        << QStringList{u"5\"ディスク"_s, u"x"_s} << false;
        // A quote is the field's own only when it closes right before the
        // delimiter: otherwise the field is text, quotes and all.
        QTest::newRow("text after the closing quote") << u"\"a,b\"c d ,e"_s << u","_s << u"\""_s
                                                      << QStringList{u"\"a"_s, u"b\"c d"_s, u"e"_s} << false;
        // The closing quote is followed by a blank, not the delimiter, so the field stays as
        // written, quotes included.
        QTest::newRow("quoted word then text") << u"2026/11/02,\"ATM\" 引出,200"_s << u","_s << u"\""_s
                                               << QStringList{u"2026/11/02"_s, u"\"ATM\" 引出"_s, u"200"_s} << false;
        QTest::newRow("quoted word then kanji") << u"\"特売\"店\t1"_s << u"\t"_s << u"\""_s
                                                << QStringList{u"\"特売\"店"_s, u"1"_s} << false;
        // Blanks between the closing quote and the delimiter are skipped, so the quote still
        // closes the field and the blank after the comma inside it stays.
        QTest::newRow("blanks before the delimiter") << u"\"a, b\"  ,c"_s << u","_s << u"\""_s
                                                     << QStringList{u"a, b"_s, u"c"_s} << false;
        // A line of blanks gives no fields at all, not one empty field.
        QTest::newRow("blanks only") << u"  \t "_s << u","_s << u"\""_s << QStringList{} << false;
        // The rest of the line after an unclosed quote becomes the last field without its quote,
        // and the broken flag is set.
        QTest::newRow("unclosed quote") << u"a,\"bc"_s << u","_s << u"\""_s << QStringList{u"a"_s, u"bc"_s} << true;
        QTest::newRow("apostrophe") << u"'x,y',z"_s << u","_s << u"'"_s << QStringList{u"x,y"_s, u"z"_s} << false;
        QTest::newRow("japanese") << u"\"食費\",\"現金\",500"_s << u","_s << u"\""_s
                                  << QStringList{u"食費"_s, u"現金"_s, u"500"_s} << false;
    }
    // An empty quote column is passed as a null QChar, meaning no quoting. wasBroken starts false,
    // so any row expecting false also catches a flag set wrongly.
    void splitLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, delimiter);
        QFETCH(QString, quote);
        QFETCH(QStringList, fields);
        QFETCH(bool, broken);
        bool wasBroken = false;
        QCOMPARE(SplitLine(line, delimiter.at(0), quote.isEmpty() ? QChar() : quote.at(0), &wasBroken), fields);
        QCOMPARE(wasBroken, broken);
    }

    // With true, append quotes every field, even empty and plain ones, and doubles the quotes
    // inside them.
    void writtenLinesSplitBack()
    {
        // What the writer quotes, the reader splits back into the same fields.
        const QStringList fields{u"a,b"_s, u"say \"x\""_s, u""_s, u"普通預金"_s};
        DelimitedLine line(u',', u'"');
        for (const auto &f : fields)
            line.append(f, true);
        QCOMPARE(line.text(), u"\"a,b\",\"say \"\"x\"\"\",\"\",\"普通預金\""_s);
        // SplitLine is called here without the broken-flag pointer.
        QCOMPARE(SplitLine(line.text(), u',', u'"'), fields);
    }

    // A quoted field may run over line breaks, as spreadsheets and the export
    // write names that have them; the breaks come back as they were.
    void recordsOverSeveralLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QStringList>("records"); // first line:line count:text
        QTest::newRow("line feed in a name")
            << u"1,\"一行目\n二行目\",2\r\n3,\"c\",4\r\n"_s << u"\""_s
            << QStringList{u"0:2:1,\"一行目\n二行目\",2"_s, u"2:1:3,\"c\",4"_s};
        QTest::newRow("CR LF and a lone CR kept")
            << u"\"x\r\ny\"\r\n\"a\rb\",1\r\nz"_s << u"\""_s
            << QStringList{u"0:2:\"x\r\ny\""_s, u"2:2:\"a\rb\",1"_s, u"4:1:z"_s};
        // A quote never closed does not swallow the lines after it: each line stays its own
        // one-line record.
        QTest::newRow("quote never closed stands alone")
            << u"1,\"open\r\n2,ok\r\n"_s << u"\""_s << QStringList{u"0:1:1,\"open"_s, u"1:1:2,ok"_s};
        QTest::newRow("apostrophe as quote") << u"'a\nb',1\n2\n"_s << u"'"_s
                                             << QStringList{u"0:2:'a\nb',1"_s, u"2:1:2"_s};
        // With no quote character, every physical line is a record, even where quotes appear.
        QTest::newRow("no quote: every line") << u"\"a\nb\"\n"_s << QString()
                                              << QStringList{u"0:1:\"a"_s, u"1:1:b\""_s};
    }
    // The text is encoded to Shift-JIS and decoded with that encoding forced, so records are built
    // from decoded lines as they are for a real file.
    void recordsOverSeveralLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, quote);
        QFETCH(QStringList, records);
        const ExchangeFile file = decodeExchangeText(toShiftJis(text), TextEncoding::ShiftJis);
        QStringList got;
        for (const ExchangeRecord &r : ExchangeRecords(file, u',', quote.isEmpty() ? QChar() : quote.at(0)))
            got << u"%1:%2:"_s.arg(r.line).arg(r.lineCount) + r.text;
        QCOMPARE(got, records);
    }

    // raw is the amount times 10000: 1500 gives 15000000, and 1.5 gives 15000.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("thousands");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("raw");
        QTest::newRow("plain") << u"1500"_s << QString() << QString() << true << 15000000LL;
        QTest::newRow("negative") << u"-300"_s << QString() << QString() << true << -3000000LL;
        QTest::newRow("decimals") << u"1.5"_s << QString() << QString() << true << 15000LL;
        QTest::newRow("four decimals kept") << u"0.1234"_s << QString() << QString() << true << 1234LL;
        // A fifth decimal is refused unless it is zero, as the next row shows.
        QTest::newRow("five decimals refused") << u"0.12345"_s << QString() << QString() << false << 0LL;
        QTest::newRow("zero past the fourth decimal") << u"0.12340"_s << QString() << QString() << true << 1234LL;
        QTest::newRow("yen and comma") << u"\\1,234"_s << u","_s << u"\\"_s << true << 12340000LL;
        // The backslash choice also accepts the full-width ￥.
        QTest::newRow("full-width yen") << u"￥1,234"_s << u","_s << u"\\"_s << true << 12340000LL;
        QTest::newRow("dollar") << u"$12"_s << QString() << u"$"_s << true << 120000LL;
        // Under '*', a leading mark that is not a digit is dropped: "X1234" reads as 1234.
        QTest::newRow("other sign letter") << u"X1234"_s << QString() << u"*"_s << true << 12340000LL;
        QTest::newRow("other sign keeps minus") << u"-1234"_s << QString() << u"*"_s << true << -12340000LL;
        // With a period as the thousands separator, "1.234.567" is 1234567, giving 12345670000.
        QTest::newRow("period thousands") << u"1.234.567"_s << u"."_s << QString() << true << 12345670000LL;
        // A comma is refused when no thousands separator is set.
        QTest::newRow("comma without setting") << u"1,234"_s << QString() << QString() << false << 0LL;
        QTest::newRow("full-width digits") << u"１２０"_s << QString() << QString() << true << 1200000LL;
        // The full-width digits and the full-width period read as 1234.5, giving raw 12345000.
        QTest::newRow("full-width digits, yen and comma") << u"￥１,２３４．５"_s << u","_s << u"\\"_s << true
                                                          << 12345000LL;
        QTest::newRow("letters") << u"12a"_s << QString() << QString() << false << 0LL;
        QTest::newRow("empty") << u""_s << QString() << QString() << false << 0LL;
        // Twenty digits are refused, while the sixteen-digit amount below still fits a qlonglong
        // as 123456789012345600.
        QTest::newRow("huge") << u"99999999999999999999"_s << QString() << QString() << false << 0LL;
        QTest::newRow("sixteen digits") << u"12345678901234.56"_s << QString() << QString() << true
                                        << 123456789012345600LL;
        // Leading zeros do not count toward the limit: 14 significant digits give -99999999999999
        // times 10000.
        QTest::newRow("fourteen digits behind zeros") << u"-0099999999999999"_s << QString() << QString() << true
                                                      << -999999999999990000LL;
        // The minus marks of Japanese statements are minus under every
        // currency choice, before or after the mark; 「* (その他)」 once
        // dropped them as the mark and read a withdrawal as income.
        const QStringList minus{u"▲"_s, u"△"_s, u"－"_s, u"−"_s, u"-"_s};
        const QStringList signs{QString(), u"\\"_s, u"$"_s, u"*"_s};
        // Five marks under four currency choices make twenty rows. Each reads "5,000" as minus,
        // giving raw -50000000.
        for (const QString &sign : signs)
            for (const QString &mark : minus)
                QTest::addRow("%s under '%s'", qPrintable(mark), qPrintable(sign))
                    << mark + u"5,000"_s << u","_s << sign << true << -50000000LL;
        QTest::newRow("minus before the yen") << u"▲￥5,000"_s << u","_s << u"\\"_s << true << -50000000LL;
        QTest::newRow("minus after the yen") << u"\\−5,000"_s << u","_s << u"\\"_s << true << -50000000LL;
        QTest::newRow("minus after another mark") << u"円▲5,000"_s << u","_s << u"*"_s << true << -50000000LL;
        QTest::newRow("full-width plus") << u"＋500"_s << QString() << u"*"_s << true << 5000000LL;
        // Never dropped as a mark: refused, not read as plus.
        QTest::newRow("long vowel mark") << u"ー5000"_s << QString() << u"*"_s << false << 0LL;
        // This hyphen, the downward triangle and a doubled sign are all refused rather than read
        // as plus.
        QTest::newRow("hyphen") << u"‐5000"_s << QString() << u"*"_s << false << 0LL;
        QTest::newRow("down triangle") << u"▼5000"_s << QString() << u"*"_s << false << 0LL;
        QTest::newRow("two signs") << u"▲-5000"_s << QString() << u"*"_s << false << 0LL;
    }
    // Empty thousands and sign columns become null QChars. raw is compared only when the parse is
    // expected to succeed.
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(QString, thousands);
        QFETCH(QString, sign);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        AmountFormat f{thousands.isEmpty() ? QChar() : thousands.at(0), sign.isEmpty() ? QChar() : sign.at(0)};
        const auto value = ParseAmount(text, f);
        QCOMPARE(value.has_value(), ok);
        if (ok)
            QCOMPARE(value->raw(), raw);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDate>("date");
        QTest::newRow("ymd") << u"2014/01/05"_s << u"yyyy/mm/dd"_s << QDate(2014, 1, 5);
        QTest::newRow("ymd one digit") << u"2014/1/5"_s << u"yyyy/mm/dd"_s << QDate(2014, 1, 5);
        // A two-digit year 14 reads as 2014 in this row.
        QTest::newRow("yy") << u"14/01/05"_s << u"yy/mm/dd"_s << QDate(2014, 1, 5);
        QTest::newRow("mdy") << u"01/05/2014"_s << u"mm/dd/yyyy"_s << QDate(2014, 1, 5);
        QTest::newRow("mdyy") << u"01/05/14"_s << u"mm/dd/yy"_s << QDate(2014, 1, 5);
        // A date that does not exist, such as February 30, gives an invalid QDate and no adjusted
        // day.
        QTest::newRow("impossible") << u"2014/02/30"_s << u"yyyy/mm/dd"_s << QDate();
        QTest::newRow("letters") << u"abc"_s << u"yyyy/mm/dd"_s << QDate();
        // As banks and card companies write them: other separators in the
        // format's order, and 年月日, which say their own order.
        QTest::newRow("dashes") << u"2014-01-05"_s << u"yyyy/mm/dd"_s << QDate(2014, 1, 5);
        QTest::newRow("dots, one digit") << u"2014.1.5"_s << u"yyyy/mm/dd"_s << QDate(2014, 1, 5);
        QTest::newRow("dashes month first") << u"01-05-2014"_s << u"mm/dd/yyyy"_s << QDate(2014, 1, 5);
        QTest::newRow("kanji") << u"2014年1月5日"_s << u"yyyy/mm/dd"_s << QDate(2014, 1, 5);
        // 年月日 fix the order as year, month, day even under a month-first format.
        QTest::newRow("kanji, month-first format") << u"2014年01月05日"_s << u"mm/dd/yyyy"_s << QDate(2014, 1, 5);
        QTest::newRow("kanji, two-digit year") << u"14年1月5日"_s << u"yy/mm/dd"_s << QDate(2014, 1, 5);
        QTest::newRow("kanji impossible") << u"2014年2月30日"_s << u"yyyy/mm/dd"_s << QDate();
        QTest::newRow("kanji without day") << u"2014年1月"_s << u"yyyy/mm/dd"_s << QDate();
        QTest::newRow("separators mixed with letters") << u"2014-01-05x"_s << u"yyyy/mm/dd"_s << QDate();
    }
    // The round trip runs only for ten-character formats, the four-digit-year ones. "yy/mm/dd" has
    // eight characters, so writing with a two-digit year is checked separately below.
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QDate, date);
        QCOMPARE(ParseExchangeDate(text, format), date);
        if (date.isValid() && format.size() == 10)
            QCOMPARE(ParseExchangeDate(FormatExchangeDate(date, format), format), date);
    }
    void dateWrittenShortForm() { QCOMPARE(FormatExchangeDate(QDate(2014, 1, 5), u"mm/dd/yy"_s), u"01/05/14"_s); }

    // One text mixes CRLF, LF and a lone CR, and must come back as the same three lines in every
    // encoding.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        const QString text = u"日付,費目\r\n2014/01/05,食費\n2014/01/06,日用品\r"_s;
        QTest::newRow("shift-jis") << toShiftJis(text) << int(TextEncoding::ShiftJis);
        QTest::newRow("utf-8") << text.toUtf8() << int(TextEncoding::Utf8);
        // With the byte order mark in front, the text still decodes to the same lines and reports
        // UTF-8.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(TextEncoding::Utf8);
    }
    // No encoding is passed, so the reader chooses one from the bytes, and the chosen one is
    // compared.
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        const ExchangeFile file = decodeExchangeText(bytes);
        QVERIFY(file.error.isEmpty());
        QCOMPARE(int(file.encoding), encoding);
        QCOMPARE(file.lines(), (QStringList{u"日付,費目"_s, u"2014/01/05,食費"_s, u"2014/01/06,日用品"_s}));
    }

    // Lines are decoded a block at a time: across block ends, asked for out
    // of order and after a line that does not fit, each line is its own text.
    void longFileReadLineByLine()
    {
        // Every seventh line (i % 7 == 0) is empty, and the line ends cycle CRLF, LF, CR by i % 3.
        QStringList expected;
        QString text;
        const QStringList ends{u"\r\n"_s, u"\n"_s, u"\r"_s};
        for (int i = 0; i < 40000; ++i) {
            expected << (i % 7 ? u"2014/01/%1,食費その%2,\"1,%3\""_s.arg(1 + i % 28).arg(i).arg(i % 1000) : QString());
            text += expected.last() + ends.at(i % 3);
        }
        QByteArray bytes = toShiftJis(text);
        const qsizetype broken = bytes.indexOf(toShiftJis(u"食費その30000,"_s));
        bytes[broken] = '\x81';
        bytes[broken + 1] = ',';
        expected[30000] = u"2014/01/13,\uFFFD,費その30000,\"1,0\""_s;
        const ExchangeFile file = decodeExchangeText(bytes, TextEncoding::ShiftJis);
        QCOMPARE(file.lineCount(), 40000);
        QCOMPARE(file.badLines, QList<int>{30000});
        // Lines are asked for out of order, across blocks, and on both sides of the bad line.
        for (const int i : {39999, 0, 30000, 20001, 7, 29999, 30001, 12345})
            QCOMPARE(file.line(i), expected.at(i));
        QCOMPARE(file.lines(), expected);
        // 2 % 3 gives the lone CR, and 39999 % 3 == 0 gives CRLF.
        QCOMPARE(file.lineEnd(2), u"\r"_s);
        QCOMPARE(file.lineEnd(39999), u"\r\n"_s);
    }

    void linesThatDoNotFitTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("readAs");
        QTest::addColumn<QList<int>>("bad");
        const QString text = u"date,name\r\n2014/01/05,食費\r\n2014/01/06,abc\r\n"_s;
        // The last line ends in a byte sequence that is not valid UTF-8. The two lines before it
        // are valid.
        const QByteArray utf8Broken = u"date,name\r\n2014/01/05,食費\r\n"_s.toUtf8() + "2014/01/06,\xE9\xA3\xFF\r\n";
        const int autoDetect = int(TextEncoding::Auto), sjis = int(TextEncoding::ShiftJis),
                  utf8 = int(TextEncoding::Utf8);
        QTest::newRow("shift-jis chosen as utf-8") << toShiftJis(text) << utf8 << utf8 << QList<int>{1};
        QTest::newRow("utf-8 chosen as shift-jis") << text.toUtf8() << sjis << sjis << QList<int>{1};
        QTest::newRow("utf-8 detected") << text.toUtf8() << autoDetect << utf8 << QList<int>{};
        QTest::newRow("shift-jis detected") << toShiftJis(text) << autoDetect << sjis << QList<int>{};
        // Half-width kana that happen to be valid UTF-8 (here "ý") are no
        // Japanese text in UTF-8: a bank's Shift-JIS line is not refused.
        QTest::newRow("half-width kana") << toShiftJis(u"2014/01/05,ﾃｽ,1\r\n"_s) << sjis << sjis << QList<int>{};
        // One broken line makes the whole file fail as UTF-8, so detection
        // reads it as Shift-JIS: every Japanese line shows up as a problem.
        QTest::newRow("utf-8 broken, detected") << utf8Broken << autoDetect << sjis << QList<int>{1, 2};
        QTest::newRow("utf-8 broken, chosen") << utf8Broken << utf8 << utf8 << QList<int>{2};
    }
    // When no line is bad, the Japanese text must come through decoding unchanged.
    void linesThatDoNotFitTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, chosen);
        QFETCH(int, readAs);
        QFETCH(QList<int>, bad);
        const ExchangeFile file = decodeExchangeText(bytes, TextEncoding(chosen));
        QVERIFY(file.error.isEmpty());
        QCOMPARE(int(file.encoding), readAs);
        QCOMPARE(file.badLines, bad);
        if (bad.isEmpty()) {
            const QString all = file.lines().join(u'|');
            QVERIFY(all.contains(u"食費"_s) || all.contains(u"ﾃｽ"_s));
        }
    }

    void junkIsRefused()
    {
        // The explicit length of 14 keeps the embedded zero bytes, and this binary content is
        // refused with an error.
        QVERIFY(!decodeExchangeText(QByteArray("PK\x03\x04\0\0binary", 14)).error.isEmpty());
        // Bytes that are no Shift-JIS come through as replacement characters,
        // which the reader lists as bad data.
        const ExchangeFile bad = decodeExchangeText(QByteArray("a,\x81\x20,b"), TextEncoding::ShiftJis);
        QVERIFY(bad.error.isEmpty());
        QVERIFY(bad.line(0).contains(QChar(0xFFFD)));
        // The environment's folder has no such file, so readExchangeFile reports an error instead
        // of lines.
        TestEnv env;
        const ExchangeFile missing = readExchangeFile(env.path(u"none.csv"_s));
        QVERIFY(!missing.error.isEmpty());
    }
};

QTEST_MAIN(TestExchangeText)
#include "tst_exchangetext.moc"
