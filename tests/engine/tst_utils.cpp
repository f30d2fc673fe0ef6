/*
 * Data-driven QtTest checks of the helpers in engine/Utils. Rounding follows
 * Formats().currencyDecimals, and EvalAmountText and EvalBookAmount parse typed amount
 * expressions. The LIKE operand builders are compared as text and also run against a real
 * database. Other helpers covered are regex escaping, path joining, special and temp folders, the
 * folder write test and its dialogs, shell copy and delete, lock file removal, and colours.
 * Refusals arrive as Exception, and their message is compared word for word. init runs
 * FixProgramFormats before each test, and evalBookAmount also restores currencyDecimals itself
 * when it returns. Tests that touch files work inside a TestEnv.
 */
#include <unistd.h>

#include <QtTest>

#include "BookFixture.h"
#include "DialogQueue.h"
#include "TestEnv.h"
#include "TestWindows.h"
#include "engine/FormatSettings.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Database.h"
#include "platform/db/LocalSql.h"
#include "platform/system/Exception.h"

using namespace Qt::StringLiterals;

// Rounding, amount expressions, LIKE operands and escapes, the folder write test,
// file copies and colour texts.
class TestUtils : public QObject
{
    Q_OBJECT

    static Currency amount(const char *text)
    {
        bool ok = false;
        const Currency c = Currency::fromString(QString::fromLatin1(text), &ok);
        Q_ASSERT(ok);
        return c;
    }
    // QVERIFY inside a helper returns only from the helper. The failure is still recorded against
    // the running test, which then carries on.
    static void writeFile(const QString &path, const QByteArray &bytes) { QVERIFY(TestEnv::writeFile(path, bytes)); }

private slots:
    // QtTest calls init before each test function and before each data row.
    void init() { FixProgramFormats(); }

    void roundHalfAway_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qlonglong>("expected");
        // Halves move away from zero: 2.5 gives 3, -2.5 gives -3 and -0.5 gives -1, while 2.4999
        // stays 2.
        QTest::newRow("2.5") << 2.5 << 3LL;
        QTest::newRow("-2.5") << -2.5 << -3LL;
        QTest::newRow("2.4999") << 2.4999 << 2LL;
        QTest::newRow("-2.4999") << -2.4999 << -2LL;
        QTest::newRow("0") << 0.0 << 0LL;
        QTest::newRow("-0.5") << -0.5 << -1LL;
    }
    void roundHalfAway()
    {
        QFETCH(double, x);
        QFETCH(qlonglong, expected);
        QCOMPARE(qlonglong(RoundHalfAway(x)), expected);
    }

    // mode 0 rounds half away from zero, 1 toward zero, 2 toward positive infinity. Decimals come
    // from Formats().currencyDecimals, set per row.
    void roundAmountModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half away .5") << 0 << 0 << "12.5" << "13";
        QTest::newRow("half away .4") << 0 << 0 << "12.4999" << "12";
        QTest::newRow("half away negative") << 0 << 0 << "-12.5" << "-13";
        QTest::newRow("toward zero") << 1 << 0 << "12.9" << "12";
        QTest::newRow("toward zero negative") << 1 << 0 << "-12.9" << "-12";
        // "Up" goes toward positive infinity, so 12.0001 gives 13 but -12.0001 gives -12.
        QTest::newRow("up") << 2 << 0 << "12.0001" << "13";
        QTest::newRow("up negative") << 2 << 0 << "-12.0001" << "-12";
        // -1234.5 rounded up is -1234, not -1235 as half away would give.
        QTest::newRow("up negative half") << 2 << 0 << "-1234.5" << "-1234";
        QTest::newRow("up whole stays") << 2 << 0 << "12" << "12";
        // 1.005 at two decimals gives 1.01, so the half is seen exactly and does not come out as
        // 1.00.
        QTest::newRow("two decimals half away") << 0 << 2 << "1.005" << "1.01";
        QTest::newRow("two decimals toward zero") << 1 << 2 << "1.0099" << "1";
        // A mode outside 0 to 2, here 7, falls back to half away from zero: 2.5 gives 3.
        QTest::newRow("unknown mode is half away") << 7 << 0 << "2.5" << "3";
    }
    void roundAmountModes()
    {
        QFETCH(int, mode);
        QFETCH(int, decimals);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Set for this row only. init resets the formats before the next row.
        Formats().currencyDecimals = decimals;
        bool ok = false;
        // An invalid value string would leave ok false, which fails the check below.
        const Currency rounded = RoundAmount(Currency::fromString(value, &ok), uint8_t(mode));
        QVERIFY(ok);
        QCOMPARE(rounded, Currency::fromString(expected));
    }

    void kingakuToStr_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands") << 0 << "1234567" << "1,234,567";
        QTest::newRow("negative") << 0 << "-5000" << "-5,000";
        QTest::newRow("zero") << 0 << "0" << "0";
        // At two decimals, 1234.5 is padded to 1,234.50 and gets a thousands separator.
        QTest::newRow("two decimals") << 2 << "1234.5" << "1,234.50";
    }
    void kingakuToStr()
    {
        QFETCH(int, decimals);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Formats().currencyDecimals = decimals;
        QCOMPARE(KingakuToStr(Currency::fromString(value)), expected);
    }

    // Each row gives the text, the amount currently shown, and either the expected amount or the
    // exact refusal message.
    void evalAmountText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected"); // amount, or the error text
        QTest::newRow("number") << "1200" << "0" << "1200";
        QTest::newRow("empty is zero") << "" << "500" << "0";
        QTest::newRow("blank is zero") << "  " << "500" << "0";
        QTest::newRow("thousands separator") << "1,200" << "0" << "1200";
        QTest::newRow("multiply") << "100*3" << "0" << "300";
        // Division keeps four decimals: 1000/3 is 333.3333.
        QTest::newRow("divide four decimals") << "1000/3" << "0" << "333.3333";
        // Results are rounded half to even: 0.00005 rounds to 0, 0.00015 rounds to 0.0002.
        QTest::newRow("divide half to even down") << "0.0001/2" << "0" << "0";
        QTest::newRow("divide half to even up") << "0.0003/2" << "0" << "0.0002";
        // 0.0005*0.5 is 0.00025, and half to even gives 0.0002.
        QTest::newRow("multiply half to even") << "0.0005*0.5" << "0" << "0.0002";
        QTest::newRow("add") << "100+50" << "0" << "150";
        QTest::newRow("subtract") << "100-250" << "0" << "-150";
        // A text that starts with an operator applies it to the current amount: 1000+500 gives
        // 1500.
        QTest::newRow("leading plus adds to current") << "+500" << "1000" << "1500";
        QTest::newRow("leading minus subtracts") << "-100" << "1000" << "900";
        QTest::newRow("leading star doubles") << "*2" << "1000" << "2000";
        QTest::newRow("leading slash") << "/4" << "1000" << "250";
        // Here the leading minus signs the first number and is not applied to the current amount:
        // -100+50 gives -50, whatever is shown.
        QTest::newRow("sign belongs to first number") << "-100+50" << "1000" << "-50";
        QTest::newRow("sign then minus") << "-100-50" << "1000" << "-150";
        // Only one operator is allowed, so there is no precedence: 2+3*4 is refused, not worked
        // out.
        QTest::newRow("star before plus") << "2+3*4" << "0" << "式が正しくありません。";
        // A minus after an operator signs the right operand: 100*-2 gives -200.
        QTest::newRow("negative right operand") << "100*-2" << "0" << "-200";
        QTest::newRow("blanks around operator") << "100 * 3" << "0" << "300";
        QTest::newRow("trailing operator") << "10-" << "0" << "式が正しくありません。";
        QTest::newRow("two operators") << "1+2+3" << "0" << "式が正しくありません。";
        QTest::newRow("letter") << "12a" << "0" << "式が正しくありません。";
        QTest::newRow("letter operand") << "10*x" << "0" << "式が正しくありません。";
        QTest::newRow("double sign") << "--5" << "0" << "式が正しくありません。";
        // Only ASCII digits are read, so full-width digits are refused.
        QTest::newRow("full-width digits") << "１２" << "0" << "式が正しくありません。";
        QTest::newRow("divide by zero") << "5/0" << "0" << "0で除算できません。";
        // A divisor written with decimal zeros is still zero and gets the same message.
        QTest::newRow("divide by zero decimals") << "5/0.00" << "0" << "0で除算できません。";
        // Beyond fourteen whole digits an amount is refused by name, typed or computed.
        const QString tooLarge = u"金額が大きすぎます。\n金額は、整数部が 14 桁（±99,999,999,999,999）まで、"
                                 "小数点以下は 4 桁まで、整数部と小数部を合わせて 15 桁までです。"_s;
        QTest::newRow("overflow") << "900000000000000*900000000000000" << "0" << tooLarge;
        QTest::newRow("fifteen digits") << "100000000000000" << "0" << tooLarge;
        QTest::newRow("fifteen digits negative") << "-123456789012345" << "0" << tooLarge;
        // Fourteen whole digits is the largest accepted amount.
        QTest::newRow("fourteen digits") << "99999999999999" << "0" << "99999999999999";
        QTest::newRow("fourteen digits with separators") << "-99,999,999,999,999" << "0" << "-99999999999999";
        // Leading zeros are not counted as digits, so this long text is just 12.
        QTest::newRow("leading zeros") << "0000000000000000012" << "0" << "12";
        QTest::newRow("sum past the limit") << "99999999999999+1" << "0" << tooLarge;
        // 10000000000000*10 gives 100000000000000, fifteen whole digits, so the product is refused
        // like a typed number.
        QTest::newRow("product past the limit") << "*10" << "10000000000000" << tooLarge;
        // 11111111111111*9 gives 99999999999999, fourteen digits, exactly at the limit.
        QTest::newRow("product at the limit") << "*9" << "11111111111111" << "99999999999999";
        // One rule for the digits, the one the refusal states: fifteen, the
        // whole part's and the decimals' together, however the book's number
        // would keep a sixteenth.
        const QString tooManyDigits = u"金額の桁数が多すぎます。\n金額は、整数部が 14 桁（±99,999,999,999,999）まで、"
                                      "小数点以下は 4 桁まで、整数部と小数部を合わせて 15 桁までです。"_s;
        // Thirteen whole digits plus two decimals is fifteen digits in total, which is allowed.
        QTest::newRow("fifteen digits with decimals") << "1234567890123.45" << "0" << "1234567890123.45";
        // Trailing zeros are dropped before counting: 14 whole digits plus one decimal is 15.
        QTest::newRow("fifteen digits, trailing zeros") << "99999999999999.900" << "0" << "99999999999999.9";
        // Fourteen whole digits plus two decimals is sixteen, so it is refused with the digit
        // count message.
        QTest::newRow("sixteen digits") << "12345678901234.56" << "0" << tooManyDigits;
        QTest::newRow("cents the book cannot keep") << "99999999999999.99" << "0" << tooManyDigits;
        // 99999999999999 + 0.99 gives 99999999999999.99, sixteen digits, so a computed sum is held
        // to the same rule.
        QTest::newRow("sum of sixteen digits") << "+0.99" << "99999999999999" << tooManyDigits;
        QTest::newRow("small decimals") << "0.0001" << "0" << "0.0001";
        // A typed number of more decimals than an amount keeps is refused,
        // never rounded into another; what "/" works out is rounded, as asked.
        const QString tooManyDecimals = u"金額の小数点以下の桁数が多すぎます。\n金額は、整数部が 14 桁"
                                        "（±99,999,999,999,999）まで、小数点以下は 4 桁まで、整数部と小数部を合わせて "
                                        "15 桁までです。"_s;
        QTest::newRow("five decimals") << "1.23456" << "0" << tooManyDecimals;
        // The limit on decimals applies to an operand as typed, before any multiplication.
        QTest::newRow("fifth decimal of an operand") << "*1.00001" << "1000" << tooManyDecimals;
        // Zeros after the fourth decimal add no digits, so 1.234500 is 1.2345.
        QTest::newRow("zeros past the fourth decimal") << "1.234500" << "0" << "1.2345";
        // Division rounds to four decimals instead of refusing: 1000/3 is 333.3333.
        QTest::newRow("division rounds to four decimals") << "/3" << "1000" << "333.3333";
    }
    void evalAmountText()
    {
        QFETCH(QString, text);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        bool number = false;
        // Whether expected parses as an amount decides which branch the row expects: a result, or
        // an Exception with that message.
        const Currency want = Currency::fromString(expected, &number);
        try {
            const Currency got = EvalAmountText(text, Currency::fromString(current));
            // An expected error that did not happen fails here and shows the value that came back.
            QVERIFY2(number, qPrintable(QStringLiteral("no error, got ") + got.toString(4)));
            // Both sides are compared as four-decimal text, so trailing zeros do not matter.
            QCOMPARE(got.toString(4), want.toString(4));
        } catch (const Exception &e) {
            QVERIFY2(!number, qPrintable(QStringLiteral("unexpected error ") + e.message()));
            QCOMPARE(e.message(), expected);
        }
    }

    // A number typed is kept as typed or refused by the book's decimals; what
    // an expression works out is rounded by the book's rule.
    void evalBookAmount_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected"); // an amount, or the refusal
        // A refusal is the typed text followed by this suffix, which names the book's decimals.
        const QString yen = u"：この家計簿の金額は小数点以下 0 桁までです。"_s;
        QTest::newRow("a decimal past a yen book") << 0 << 0 << "1.5" << "0" << u"1.5"_s + yen;
        // The decimals check comes before any rounding, so mode 1 refuses 1,000.5 just like mode 0
        // does.
        QTest::newRow("refused whatever the rule") << 0 << 1 << "1,000.5" << "0" << u"1,000.5"_s + yen;
        // Decimals that are all zero count as none, so 12.00 is accepted as 12 in a book with no
        // decimals.
        QTest::newRow("zero decimals are none") << 0 << 0 << "12.00" << "0" << "12";
        QTest::newRow("a sign on nothing shown") << 0 << 0 << "-1.5" << "0" << u"-1.5"_s + yen;
        // Computed results are rounded by the row's mode at the book's decimals: 333.33 gives 333
        // half away, 334 rounded up.
        QTest::newRow("division rounded half away") << 0 << 0 << "1000/3" << "0" << "333";
        QTest::newRow("division rounded up") << 0 << 2 << "1000/3" << "0" << "334";
        // 1010*1.08 is 1090.8, which is 1091 half away and 1090 toward zero.
        QTest::newRow("rate on the shown amount") << 0 << 0 << "*1.08" << "1010" << "1091";
        QTest::newRow("rate toward zero") << 0 << 1 << "*1.08" << "1010" << "1090";
        // 1000-0.5 is 999.5, and toward zero that is 999. A typed operand with a decimal is
        // accepted here because it is an operand, not the amount.
        QTest::newRow("minus on the shown amount") << 0 << 1 << "-0.5" << "1000" << "999";
        // -33.33 rounded up, toward positive infinity, is -33.
        QTest::newRow("negative result rounded up") << 0 << 2 << "-100/3" << "0" << "-33";
        QTest::newRow("cents kept") << 2 << 0 << "1.25" << "0" << "1.25";
        QTest::newRow("a decimal past a cents book") << 2 << 0 << "1.255" << "0"
                                                     << u"1.255：この家計簿の金額は小数点以下 2 桁までです。"_s;
        // At two decimals, 10/3 is rounded to 3.33.
        QTest::newRow("cents worked out") << 2 << 0 << "10/3" << "0" << "3.33";
        // 99999999999999 + 0.5 rounds half away to 100000000000000, past the fourteen digit limit,
        // so it is refused with the too-large message.
        QTest::newRow("rounded past the limit") << 0 << 0 << "+0.5" << "99999999999999" << AmountTooLargeMessage();
    }
    void evalBookAmount()
    {
        QFETCH(int, decimals);
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        const int was = Formats().currencyDecimals;
        Formats().currencyDecimals = decimals;
        // The scope guard restores the decimals even when a failed check returns from the function
        // early.
        const auto restore = qScopeGuard([was] { Formats().currencyDecimals = was; });
        bool number = false;
        const Currency want = Currency::fromString(expected, &number);
        try {
            const Currency got = EvalBookAmount(text, Currency::fromString(current), mode);
            QVERIFY2(number, qPrintable(QStringLiteral("no refusal, got ") + got.toString(4)));
            QCOMPARE(got.toString(4), want.toString(4));
        } catch (const Exception &e) {
            QVERIFY2(!number, qPrintable(QStringLiteral("refused: ") + e.message()));
            QCOMPARE(e.message(), expected);
        }
    }

    void isIntText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("number") << "12" << true;
        QTest::newRow("negative") << "-5" << true;
        // -1 is refused even though -5 is accepted.
        QTest::newRow("minus one is not") << "-1" << false;
        QTest::newRow("letters") << "1a" << false;
        QTest::newRow("empty") << "" << false;
        // 3000000000 is larger than a 32-bit int can hold, so it is false.
        QTest::newRow("too large") << "3000000000" << false;
    }
    void isIntText()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(IsIntText(text), expected);
    }

    // LeftStrBytes counts double-byte characters as two bytes and half-width kana as one, and
    // never splits a character.
    void leftStrBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // 家計 takes 4 bytes; 簿 would make 6, past the limit of 5, so it is dropped.
        QTest::newRow("three double-byte, 5") << "家計簿です" << 5 << "家計";
        QTest::newRow("exact fit") << "家計簿" << 6 << "家計簿";
        // a (1 byte) plus 家 (2 bytes) fills exactly 3, so b is cut.
        QTest::newRow("mixed") << "a家b" << 3 << "a家";
        QTest::newRow("half-width kana is one byte") << "ｶﾅ家" << 3 << "ｶﾅ";
        QTest::newRow("zero") << "abc" << 0 << "";
        QTest::newRow("longer than text") << "ab" << 10 << "ab";
    }
    void leftStrBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(LeftStrBytes(text, n), expected);
    }

    // The operand is wrapped in double quotes. %, _ and ^ are escaped with ^, and ESCAPE "^" is
    // added only when something was escaped. A double quote is doubled.
    void likeOperands_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("startsWith");
        QTest::addColumn<QString>("contains");
        QTest::newRow("plain") << "abc" << "\"abc%\"" << "\"%abc%\"";
        QTest::newRow("percent") << "10%" << "\"10^%%\" ESCAPE \"^\"" << "\"%10^%%\" ESCAPE \"^\"";
        QTest::newRow("underscore") << "a_b" << "\"a^_b%\" ESCAPE \"^\"" << "\"%a^_b%\" ESCAPE \"^\"";
        QTest::newRow("caret and percent") << "a^b%" << "\"a^^b^%%\" ESCAPE \"^\"" << "\"%a^^b^%%\" ESCAPE \"^\"";
        QTest::newRow("double quote") << "5\"" << "\"5\"\"%\"" << "\"%5\"\"%\"";
        QTest::newRow("japanese") << "食費" << "\"食費%\"" << "\"%食費%\"";
        // An empty value gives "%" and "%%", which match every name.
        QTest::newRow("empty") << "" << "\"%\"" << "\"%%\"";
    }
    void likeOperands()
    {
        QFETCH(QString, value);
        QFETCH(QString, startsWith);
        QFETCH(QString, contains);
        QCOMPARE(MakeLikeStartsWith(value), startsWith);
        QCOMPARE(MakeLikeContains(value), contains);
    }

    // The operands run in the book database and match the value as it stands,
    // wild-card characters included.
    void likeOperandsMatchLiterally_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("contains");
        QTest::newRow("percent literal") << "10%" << "10%引き" << true << true;
        QTest::newRow("percent is not a wild card") << "10%" << "105円" << false << false;
        // "a_b" is inside "xa_bc" but not at its start, so only the contains operand matches.
        QTest::newRow("underscore literal") << "a_b" << "xa_bc" << false << true;
        // An escaped underscore matches only an underscore, so "axb" matches neither operand.
        QTest::newRow("underscore is not a wild card") << "a_b" << "axb" << false << false;
        QTest::newRow("caret and percent") << "a^b%" << "a^b%z" << true << true;
        QTest::newRow("double quote") << "5\"" << "5\"x" << true << true;
    }
    void likeOperandsMatchLiterally()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        QFETCH(bool, starts);
        QFETCH(bool, contains);
        TestEnv env;
        Database db;
        // A new database file in the test's own environment.
        db.open(env.path(QStringLiteral("like.db")), QString(), true);
        Statement create(db, QStringLiteral("CREATE TABLE T (NAME TEXT)"));
        create.exec();
        Statement insert(db, QStringLiteral("INSERT INTO T VALUES (?)"));
        insert.bind(1, name);
        insert.exec();
        const auto count = [&](const QString &operand) {
            // The operand goes through LocalSql::translate before the query is prepared and run.
            Statement q(db, LocalSql::translate(QStringLiteral("SELECT COUNT(*) FROM T WHERE NAME LIKE ") + operand));
            // True only when the one inserted row matches.
            return q.next() && q.intValue(0) == 1;
        };
        QCOMPARE(count(MakeLikeStartsWith(value)), starts);
        QCOMPARE(count(MakeLikeContains(value)), contains);
    }

    // Each regex special character gets a backslash in front. Double-byte characters, the
    // full-width bar included, are left as they are.
    void escapeRegExp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dot and parentheses") << "a.b(1)" << "a\\.b\\(1\\)";
        QTest::newRow("every special") << "$()*+-.?[\\]^|" << "\\$\\(\\)\\*\\+\\-\\.\\?\\[\\\\\\]\\^\\|";
        QTest::newRow("double-byte untouched") << "ソ表｜" << "ソ表｜";
        QTest::newRow("plain") << "abc" << "abc";
    }
    void escapeRegExp()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EscapeRegExp(text), expected);
    }

    void joinPath()
    {
        QCOMPARE(JoinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
        // A slash is added only when the folder does not already end with one.
        QCOMPARE(JoinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
        QCOMPARE(JoinPath3(QStringLiteral("/a"), QStringLiteral("b"), QStringLiteral("c.txt")), QStringLiteral("/a/b/c.txt"));
    }

    void specialFolders()
    {
        TestEnv env;
        QCOMPARE(GetSpecialFolderPath(CSIDL_APPDATA), env.path(QStringLiteral("config")));
        QVERIFY(GetSpecialFolderPath(CSIDL_PERSONAL).startsWith(env.path(QStringLiteral("home"))));
        // An id with no mapping gives an empty path.
        QVERIFY(GetSpecialFolderPath(12345).isEmpty());
        const QString temp = GetTempFolder();
        QVERIFY(temp.startsWith(env.path(QStringLiteral("tmp/pomuzenit-"))));
        QVERIFY(temp.endsWith(QLatin1Char('/')));
        QFileInfo info(temp);
        QVERIFY(info.isDir());
        // The temp folder grants no group read, other read or other write permission.
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    }

    void tempFolderOfAnotherKindIsNotUsed()
    {
        TestEnv env;
        // Something that is not our private folder sits where ours would go.
        const QString squatter = env.path(QStringLiteral("tmp/pomuzenit-%1").arg(::geteuid()));
        writeFile(squatter, "someone else's");
        const QString temp = GetTempFolder();
        QVERIFY(!temp.isEmpty());
        // A folder must still be returned, at a different path from the file.
        QVERIFY(temp != squatter + QLatin1Char('/'));
        QVERIFY(QFileInfo(temp).isDir());
    }

    // The folder write test. Tests run as root here, where permission bits stop
    // nothing; the failing cases therefore use things that stop root too: a folder
    // to be made under a regular file, an old test file that cannot be deleted (a
    // non-empty folder of that name), and /proc, which takes no new files. Plain
    // read-only permissions are tried as well when not running as root.
    void checkFolderWritable_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing writable") << "existing" << true << "";
        QTest::newRow("missing, creatable") << "missing" << true << "";
        QTest::newRow("old test file replaced") << "oldfile" << true << "";
        QTest::newRow("missing under a regular file") << "underfile" << false << "指定されたフォルダは作成できません。";
        QTest::newRow("a file, not a folder") << "isfile" << false << "指定されたフォルダは使用できません。";
        QTest::newRow("old test file cannot go") << "stuck" << false << "指定されたフォルダは使用できません。";
        QTest::newRow("proc takes no files") << "proc" << false << "指定されたフォルダは使用できません。";
        QTest::newRow("read-only folder") << "readonly" << false << "指定されたフォルダは使用できません。";
    }
    void checkFolderWritable()
    {
        QFETCH(QString, setup);
        QFETCH(bool, expected);
        QFETCH(QString, message);
        TestEnv env;
        QString folder = env.path(QStringLiteral("books"));
        if (setup == QLatin1String("existing")) {
            QVERIFY(QDir().mkpath(folder));
        } else if (setup == QLatin1String("missing")) {
            folder = env.path(QStringLiteral("a/b/c"));
        } else if (setup == QLatin1String("oldfile")) {
            // A leftover test file must be replaced, and after a successful check it must be gone.
            writeFile(folder + QStringLiteral("/Writetest.Txt"), "old");
        } else if (setup == QLatin1String("underfile")) {
            writeFile(env.path(QStringLiteral("plain")), "x");
            folder = env.path(QStringLiteral("plain/books"));
        } else if (setup == QLatin1String("isfile")) {
            // The path is an existing regular file, so the check cannot use it as a folder.
            writeFile(folder, "x");
        } else if (setup == QLatin1String("stuck")) {
            // Writetest.Txt is made a non-empty folder, which not even root can delete as if it
            // were a file.
            writeFile(folder + QStringLiteral("/Writetest.Txt/inside"), "x");
        } else if (setup == QLatin1String("proc")) {
            if (!QFileInfo(QStringLiteral("/proc/self")).exists())
                QSKIP("no /proc here");
            folder = QStringLiteral("/proc");
        } else if (setup == QLatin1String("readonly")) {
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders; the cases above stand in");
            QVERIFY(QDir().mkpath(folder));
            // Owner read and execute only, which stops writes unless running as root.
            QFile(folder).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        DialogQueue dialogs;
        // Each failing case expects exactly one dialog, answered OK, with this message.
        // dialogs.done must then hold.
        if (!expected)
            dialogs.answer(mrOk, message);
        QCOMPARE(CheckFolderWritable(TestWindows::scripted(), folder), expected);
        QVERIFY(dialogs.done());
        if (expected) {
            QVERIFY(QFileInfo(folder).isDir());
            // A successful check leaves the folder in place and no Writetest.Txt inside it.
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Writetest.Txt")));
        }
        // Write permission is given back so the environment can delete the folder.
        if (setup == QLatin1String("readonly"))
            QFile(folder).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void shellCopyAndDelete()
    {
        TestEnv env;
        const QString src = env.path(QStringLiteral("book"));
        writeFile(src + QStringLiteral("/Master.db"), "m");
        writeFile(src + QStringLiteral("/PomuZenitData.ini"), "[S]\n");
        writeFile(src + QStringLiteral("/sub/x.txt"), "x");
        // "folder/*.*" copies everything into a new folder.
        const QString copy = env.path(QStringLiteral("copy"));
        QVERIFY(ShellCopyFiles(src + QStringLiteral("/*.*"), copy));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral("/Master.db")));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral("/sub/x.txt")));
        // Copying again replaces files.
        writeFile(src + QStringLiteral("/Master.db"), "new");
        QVERIFY(ShellCopyFiles(src + QStringLiteral("/*.*"), copy));
        QFile m(copy + QStringLiteral("/Master.db"));
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(m.readAll(), QByteArray("new"));
        // A missing source or nothing to match fails.
        QVERIFY(!ShellCopyFiles(env.path(QStringLiteral("nothing")), copy));
        QVERIFY(!ShellCopyFiles(env.path(QStringLiteral("empty/*.*")), copy));
        // A folder into an existing folder lands inside it.
        QVERIFY(ShellCopyFiles(src, copy));
        QVERIFY(QFileInfo::exists(copy + QStringLiteral("/book/sub/x.txt")));
        QVERIFY(ShellDeleteFiles(copy, true));
        QVERIFY(!QFileInfo::exists(copy));
        // Deleting a folder that is already gone still returns true.
        QVERIFY(ShellDeleteFiles(copy, true)); // already gone
    }

    void paradoxLockFiles()
    {
        TestEnv env;
        const QString folder = env.path(QStringLiteral("book"));
        // Lock file names are matched whatever their letter case. Master.db must survive the
        // removal.
        for (const char *name : {"Pdoxusrs.net", "PDOXUSRS.LCK", "PARADOX.LCK", "Master.db"})
            writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");
        DeleteParadoxLockFiles(folder);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Master.db")});
    }

    void shiftColorLuminance()
    {
        const QColor base(0x40, 0x80, 0xC0);
        const QColor lighter = ShiftColorLuminance(base, 30);
        QVERIFY(lighter.lightness() > base.lightness());
        QVERIFY(qAbs(lighter.hslHue() - base.hslHue()) <= 2);
        // A second call with the same colour and shift must return the same colour.
        QCOMPARE(ShiftColorLuminance(base, 30), lighter); // remembered answer
        QVERIFY(ShiftColorLuminance(base, -30).lightness() < base.lightness());
        // White shifted brighter stays white, and black shifted by 0 is unchanged.
        QCOMPARE(ShiftColorLuminance(QColor(Qt::white), 50), QColor(Qt::white));
        QCOMPARE(ShiftColorLuminance(QColor(Qt::black), 0), QColor(Qt::black));
        // Colours with a channel at 0 or 1 stay well-formed.
        const QColor red = ShiftColorLuminance(QColor(0xFF, 0, 1), 20);
        // A channel at 0 or 1 still gives a valid colour: red stays at 255 and green rises above
        // 0.
        QVERIFY(red.isValid() && red.red() == 255 && red.green() > 0);
        const QColor face = QGuiApplication::palette().color(QPalette::Button);
        // The button face shifted by 19 must equal the palette's Light colour.
        QCOMPARE(ShiftColorLuminance(face, 19), QGuiApplication::palette().color(QPalette::Light));
    }

    // A text is a cl name in any letter case, a $ hex value in BGR byte order, or a decimal
    // number. Failures give black and set ok to false.
    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QColor>("color");
        QTest::newRow("name") << "clRed" << true << QColor(255, 0, 0);
        QTest::newRow("name any case") << "CLBLUE" << true << QColor(0, 0, 255);
        // $00563412 is read low byte first: 12 is red, 34 green, 56 blue.
        QTest::newRow("bgr hex") << "$00563412" << true << QColor(0x12, 0x34, 0x56);
        // Decimal 255 sets the low byte, which is red.
        QTest::newRow("decimal") << "255" << true << QColor(255, 0, 0);
        QTest::newRow("garbage") << "reddish" << false << QColor(Qt::black);
        QTest::newRow("empty") << "" << false << QColor(Qt::black);
    }
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QColor, color);
        // Set to the opposite of the expected result, so the check below passes only if
        // StringToColor writes the flag.
        bool good = !ok;
        QCOMPARE(StringToColor(text, &good), color);
        QCOMPARE(good, ok);
        // Valid colours must survive ColorToString followed by StringToColor.
        if (ok)
            QCOMPARE(StringToColor(ColorToString(color)), color);
    }
};

// QTEST_MAIN creates the application object, and the shiftColorLuminance test reads its palette.
QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
