#pragma once

#include <cstdint>

#include <QMetaType>
#include <QString>

// Money as the book keeps it: a 64-bit integer count of ten-thousandths. Sums are
// exact; binary floating point never carries an amount past the parsing edge.
class Currency
{
public:
    static constexpr int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t raw) { Currency c; c.m_raw = raw; return c; }
    static constexpr Currency fromInt(int64_t yen) { return fromRaw(yen * Scale); }
    // The amount a number stands for, a REAL column's value or a figure
    // worked out in binary: the one of the fewest decimals (up to four) that
    // is stored as that very number, else the number rounded half away from
    // zero to four decimals. Every road reads a stored amount here, so that
    // the rules, the pages and the export see the amount the book took. A
    // double cannot hold every amount of sixteen or more digits:
    // 12345678901234.56 is stored as 12345678901234.560546875, which reads
    // back as ...234.56, not as the nearest four decimals ...234.5605.
    static Currency fromDouble(double value);
    // Whether a REAL column gives this amount back by fromDouble: false for
    // an amount of more digits than a double tells apart from its
    // neighbours (99999999999999.99 is stored as the same number as .98).
    bool isStoredExactly() const { return fromDouble(toDouble()) == *this; }
    // The fewest decimals (0 to 4) that write this amount whole.
    int decimalsNeeded() const;
    // Plain decimal text ("-1200", "12.5", "1,200") of at most four decimals
    // (zeros at the end aside: "1.23450" is 1.2345); ok is false for anything
    // else, a text of more decimals too, since it is no amount the book keeps.
    static Currency fromString(const QString &text, bool *ok = nullptr);
    // The same, with the fifth decimal and beyond rounded half away from zero:
    // for a figure worked out elsewhere (the calculator's display) or a text
    // a book already holds, never for an amount the user typed.
    static Currency fromRoundedString(const QString &text, bool *ok = nullptr);
    // Whether a plain decimal text writes a non-zero digit past the fourth
    // decimal ("1.23456", not "1.23450"): what fromString refuses for it.
    static bool hasDecimalsPastKept(const QString &text);

    constexpr int64_t raw() const { return m_raw; }
    // The nearest double, as the engine reads the amount's text: beyond 2^53
    // ten-thousandths the count itself is no double, and dividing its nearest
    // one would round twice (99999999999999.98 would become ....96875).
    double toDouble() const
    {
        constexpr int64_t exact = int64_t(1) << 53;
        return m_raw > -exact && m_raw < exact ? double(m_raw) / double(Scale) : nearestDouble();
    }
    // Whole units, truncated toward zero.
    constexpr int64_t toInt() const { return m_raw / Scale; }
    // Decimal text with exactly `decimals` places (rounded half away from zero),
    // optionally with thousands separators.
    QString toString(int decimals = 0, bool thousands = false) const;

    enum class Rounding { HalfAwayFromZero = 0, TowardZero = 1, AwayFromZero = 2, Up = 3 };
    // Up goes toward positive infinity: -2.5 becomes -2.
    // Rounds to `decimals` places (0 to 4).
    Currency rounded(int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    // Multiplying by a quantity or a rate goes through long double and is rounded
    // half away from zero to four decimals, as the engine's currency type does.
    Currency operator*(double factor) const;
    Currency operator/(double divisor) const;
    constexpr auto operator<=>(const Currency &) const = default;

private:
    double nearestDouble() const;
    int64_t m_raw = 0;
};

Q_DECLARE_METATYPE(Currency)
