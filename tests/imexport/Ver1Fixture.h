/*
 * Builds first-version data folders for the conversion tests. writeFolder turns a Data value into
 * eleven Paradox tables and a Shift-JIS settings file, and each table goes through writeTable,
 * which packs every row into one fixed-width record using the library's own encoders. standardData
 * supplies a two-year household with the corner cases, and a test can change a copy before writing
 * it. queueImport pushes the user's answers onto ModalForms in the order the forms open: the
 * folder form first, then the conversion form, which queues the account editor's answer only when
 * a mapping is given.
 */
#pragma once

// First-version data folders for the tests, written with the same Paradox
// library the conversion reads them with, from readable tables kept here.
// Header-only: the conversion's, the management page's and the end-to-end
// tests use it. With the answers to the conversion's forms.

#include <cstdlib>
#include <cstring>
#include <functional>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

extern "C" {
#include <paradox.h>
}

#include "dialogs/ModalForm.h"
#include "imexport/FormHenkan.h"
#include "imexport/FormHenkanKouza.h"
#include "imexport/FormOldDataInport.h"
#include "platform/prompt/Messages.h"
#include "platform/system/ShiftJis.h"

namespace Ver1Fixture {

// A field: 'A' text of len bytes, 'D' date, 'N' number, '$' money.
struct FieldDef
{
    QString name;
    char type;
    // Read only for 'A' fields; dates always take 4 bytes, and numbers and money always take 8,
    // whatever is given here.
    int len = 0;
};

// One table to write: fileName is joined to the folder, fields give the record layout in order,
// and each row holds its values by field position.
struct TableData
{
    QString fileName;
    QList<FieldDef> fields;
    QList<QVariantList> rows; // an invalid QVariant leaves the field empty
};

// Creates one non-indexed Paradox file and appends every row as a record. Returns false when the
// document cannot be made, the file cannot be created or any record is refused, and true only
// after the file is closed.
inline bool writeTable(const QString &folder, const TableData &t)
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    if (!doc)
        return false;
    // The library takes the field array over and frees it with the document.
    auto *fields = static_cast<pxfield_t *>(calloc(size_t(t.fields.size()), sizeof(pxfield_t)));
    // Each field's byte length in record order, kept so the row loop can advance its offset
    // without reading back the field array the library now owns.
    QList<int> lens;
    for (int i = 0; i < t.fields.size(); ++i) {
        const FieldDef &f = t.fields.at(i);
        // Names are stored as Shift-JIS bytes, and strdup gives each one its own heap copy that
        // goes over to the library with the array.
        fields[i].px_fname = strdup(toShiftJis(f.name).constData());
        switch (f.type) {
        case 'A':
            fields[i].px_ftype = pxfAlpha;
            fields[i].px_flen = f.len;
            break;
        case 'D':
            fields[i].px_ftype = pxfDate;
            fields[i].px_flen = 4;
            break;
        case '$':
            fields[i].px_ftype = pxfCurrency;
            fields[i].px_flen = 8;
            break;
        // 'N' and any letter not listed above become 8-byte number fields.
        default:
            fields[i].px_ftype = pxfNumber;
            fields[i].px_flen = 8;
            break;
        }
        lens << fields[i].px_flen;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(t.fileName));
    if (PX_create_file(doc, fields, int(t.fields.size()), path.constData(), pxfFileTypNonIndexDB) < 0) {
        PX_delete(doc);
        return false;
    }
    // The library sizes the record from the field list. Zeroing it for every row means a field
    // left unwritten stays all zero bytes, which is how an empty field is stored.
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (const QVariantList &row : t.rows) {
        record.fill('\0');
        int offset = 0;
        for (int i = 0; i < t.fields.size(); ++i) {
            // value(i) returns an invalid QVariant past the end of a short row, so missing
            // trailing values also become empty fields.
            const QVariant v = row.value(i);
            char *at = record.data() + offset;
            if (v.isValid()) {
                switch (t.fields.at(i).type) {
                case 'A': {
                    QByteArray bytes = toShiftJis(v.toString());
                    // Bytes beyond the field's length are dropped. The 33-byte long category name
                    // fits whole in its 40-byte field.
                    bytes.truncate(lens.at(i));
                    PX_put_data_alpha(doc, at, lens.at(i), bytes.data());
                    break;
                }
                case 'D': {
                    const QDate d = v.toDate();
                    // The library's serial day number, moved by a fixed offset, is stored as the
                    // 4-byte count the date field holds.
                    PX_put_data_long(doc, at, 4, int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                    break;
                }
                // Both '$' and 'N' values are written as 8-byte doubles. An amount such as 2500.5
                // keeps its fraction.
                default:
                    PX_put_data_double(doc, at, 8, v.toDouble());
                    break;
                }
            }
            // The offset advances even for an empty field, because every field always occupies its
            // bytes in the record.
            offset += lens.at(i);
        }
        if (PX_put_record(doc, record.data()) < 0) {
            PX_close(doc);
            PX_delete(doc);
            return false;
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return true;
}

// ---- the readable first-version data ---------------------------------------

struct Line
{
    // One row of 支出データ or 収入データ. An empty shop, item or person becomes an empty field through
    // orNull.
    QString bunrui;
    QDate date;
    double amount;
    QString shop, item, person;
};

// One row of 支出予算 or 収入予算: a category, the date the budget applies from, and the amount.
struct Budget
{
    QString bunrui;
    QDate date;
    double amount;
};

// The content of every table. Each list becomes one table's rows, kept in list order.
struct Data
{
    QStringList deruBunrui, iriBunrui;
    QList<QStringList> hinmei; // 分類名, 品名, 詳細品名
    // When false, 品名.db is written without its 詳細品名 column, and the third entry of each hinmei row
    // is not read.
    bool withDetail = true;
    QStringList persons;
    QList<QStringList> shops;  // 分類名, 店名
    QList<QPair<QDate, QString>> kondate; // an empty text is an empty field
    QList<QPair<QDate, double>> zei;
    QList<Line> deru, iri;
    QList<Budget> deruYosan, iriYosan;
    QString taxCalc;           // "消費税計算"; empty: the key is left out
};

// Two years of a small household, with the corners the conversion must get
// right: a long category name, a category met only in the data, system item
// names, lines on one day in both tables, an empty diary day.
inline Data standardData()
{
    // 21 characters in 33 bytes: longer than a category name may be.
    const QString longName = QStringLiteral("とても長い名前の支出費目 and more");
    Data d;
    d.deruBunrui = {QStringLiteral("食費"), QStringLiteral("日用品"), longName};
    d.iriBunrui = {QStringLiteral("給料"), QStringLiteral("雑収入")};
    // Each entry needs three strings, because writeFolder reads at(2) whenever withDetail is set.
    // A null QString becomes an empty field.
    d.hinmei = {{QStringLiteral("食費"), QStringLiteral("野菜"), QStringLiteral("キャベツ")},
                {QStringLiteral("食費"), QStringLiteral("肉"), QString()},
                {QStringLiteral("日用品"), QStringLiteral("洗剤"), QString()},
                {QStringLiteral("給料"), QStringLiteral("基本給"), QString()}};
    d.persons = {QStringLiteral("父"), QStringLiteral("母")};
    // The 食費/スーパー pair appears twice, so the shop table carries a duplicate row.
    d.shops = {{QStringLiteral("食費"), QStringLiteral("スーパー")},
               {QStringLiteral("日用品"), QStringLiteral("ドラッグ")},
               {QStringLiteral("食費"), QStringLiteral("スーパー")}};
    d.kondate = {{QDate(2023, 1, 5), QStringLiteral("カレー")},
                 {QDate(2023, 1, 6), QString()},
                 {QDate(2024, 3, 1), QStringLiteral("鍋")}};
    d.zei = {{QDate(1997, 4, 1), 5.0}, {QDate(2014, 4, 1), 8.0}};
    // 医療費 is in no category list, 消費税 is a system item name, and 祖母 and 本屋 appear in no person or
    // shop table. On 2023-01-05 there are lines both here and in the income table.
    d.deru = {
        {QStringLiteral("食費"), QDate(2023, 1, 5), 1200, QStringLiteral("スーパー"), QStringLiteral("野菜"), QStringLiteral("母")},
        {QStringLiteral("食費"), QDate(2023, 1, 5), 96, QStringLiteral("スーパー"), QStringLiteral("消費税"), QStringLiteral("母")},
        {QStringLiteral("日用品"), QDate(2023, 2, 10), 398, QStringLiteral("ドラッグ"), QStringLiteral("洗剤"), QString()},
        {QStringLiteral("医療費"), QDate(2023, 12, 31), 3000, QString(), QString(), QStringLiteral("父")},
        {longName, QDate(2024, 1, 15), 5000, QStringLiteral("本屋"), QString(), QString()},
        {QStringLiteral("食費"), QDate(2024, 6, 30), 2500.5, QStringLiteral("スーパー"), QStringLiteral("肉"), QStringLiteral("祖母")},
    };
    d.iri = {
        {QStringLiteral("給料"), QDate(2023, 1, 5), 250000, QString(), QStringLiteral("基本給"), QStringLiteral("父")},
        {QStringLiteral("雑収入"), QDate(2023, 7, 1), 1000, QString(), QString(), QString()},
        {QStringLiteral("給料"), QDate(2024, 6, 25), 260000, QString(), QStringLiteral("基本給"), QStringLiteral("父")},
    };
    // 交際費 has a budget but is in neither category list.
    d.deruYosan = {{QStringLiteral("食費"), QDate(2024, 1, 1), 40000}, {QStringLiteral("交際費"), QDate(2023, 1, 1), 5000}};
    d.iriYosan = {{QStringLiteral("給料"), QDate(2023, 1, 1), 250000}};
    // A non-empty value here makes writeFolder add the 消費税計算 key to the settings file.
    d.taxCalc = QStringLiteral("切り捨て");
    return d;
}

// An empty text gives an invalid QVariant, which writeTable leaves as zero bytes.
inline QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Writes the eleven tables and "PomuNuro.ini" of data into folder.
inline bool writeFolder(const QString &folder, const Data &d)
{
    // Missing parent folders are created too. The result is not checked here, so a folder that
    // cannot be made shows up later as a failed table write.
    QDir().mkpath(folder);
    // The 40-byte 分類名 field is shared by the category lists, data, budget, item and shop tables.
    const FieldDef bunrui{QStringLiteral("分類名"), 'A', 40};
    auto names = [&](const QString &file, const QStringList &list) {
        TableData t{file, {bunrui}, {}};
        for (const QString &n : list)
            t.rows << QVariantList{n};
        return writeTable(folder, t);
    };
    auto data = [&](const QString &file, const QList<Line> &lines) {
        TableData t{file,
                    {bunrui, {QStringLiteral("日付"), 'D'}, {QStringLiteral("金額"), '$'}, {QStringLiteral("店名"), 'A', 40},
                     {QStringLiteral("品名"), 'A', 40}, {QStringLiteral("購入者"), 'A', 20}},
                    {}};
        for (const Line &l : lines)
            t.rows << QVariantList{l.bunrui, l.date, l.amount, orNull(l.shop), orNull(l.item), orNull(l.person)};
        return writeTable(folder, t);
    };
    auto budgets = [&](const QString &file, const QList<Budget> &list) {
        TableData t{file, {bunrui, {QStringLiteral("日付"), 'D'}, {QStringLiteral("金額"), '$'}}, {}};
        for (const Budget &b : list)
            t.rows << QVariantList{b.bunrui, b.date, b.amount};
        return writeTable(folder, t);
    };
    TableData hinmei{QStringLiteral("品名.db"), {bunrui, {QStringLiteral("品名"), 'A', 40}}, {}};
    if (d.withDetail)
        hinmei.fields << FieldDef{QStringLiteral("詳細品名"), 'A', 40};
    for (const QStringList &h : d.hinmei) {
        QVariantList row{h.at(0), orNull(h.at(1))};
        if (d.withDetail)
            row << orNull(h.at(2));
        hinmei.rows << row;
    }
    TableData persons{QStringLiteral("購入者.db"), {{QStringLiteral("購入者"), 'A', 20}}, {}};
    for (const QString &p : d.persons)
        persons.rows << QVariantList{p};
    TableData shops{QStringLiteral("店名.db"), {bunrui, {QStringLiteral("店名"), 'A', 40}}, {}};
    for (const QStringList &s : d.shops)
        shops.rows << QVariantList{s.at(0), s.at(1)};
    TableData kondate{QStringLiteral("献立.db"), {{QStringLiteral("日付"), 'D'}, {QStringLiteral("献立"), 'A', 100}}, {}};
    for (const auto &k : d.kondate)
        kondate.rows << QVariantList{k.first, orNull(k.second)};
    TableData zei{QStringLiteral("消費税率.db"), {{QStringLiteral("適用開始日"), 'D'}, {QStringLiteral("税率"), 'N'}}, {}};
    for (const auto &z : d.zei)
        zei.rows << QVariantList{z.first, z.second};

    // && stops at the first table that fails to write, so the later tables are skipped. The
    // settings file below is still written, and ok is what the function returns.
    bool ok = names(QStringLiteral("支出分類名.db"), d.deruBunrui) && names(QStringLiteral("収入分類名.db"), d.iriBunrui)
              && data(QStringLiteral("支出データ.db"), d.deru) && data(QStringLiteral("収入データ.db"), d.iri)
              && budgets(QStringLiteral("支出予算.db"), d.deruYosan) && budgets(QStringLiteral("収入予算.db"), d.iriYosan)
              && writeTable(folder, hinmei) && writeTable(folder, persons) && writeTable(folder, shops)
              && writeTable(folder, kondate) && writeTable(folder, zei);
    QFile ini(QDir(folder).filePath(QStringLiteral("PomuNuro.ini")));
    // The function returns false when the settings file cannot be opened; otherwise it returns
    // whether all the tables were written.
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Both closing days are fixed in every folder. The text uses CRLF line ends and is written in
    // Shift-JIS.
    QString text = QStringLiteral("[設定]\r\n収入締め日=月末\r\n支出締め日=25\r\n");
    if (!d.taxCalc.isEmpty())
        text += QStringLiteral("消費税計算=") + d.taxCalc + QStringLiteral("\r\n");
    ini.write(toShiftJis(text));
    return ok;
}

// The user's answers to the import's forms: the old folder, then "開始";
// mapping (when given) fills the account editor before its OK.
inline void queueImport(const QString &oldFolder, const std::function<int(TFormHenkanKouza &)> &mapping = {})
{
    // The first answer is for TFormOldDataInport. It enters the folder, presses next, and reports
    // mrOk only when the form itself closed with mrOk.
    ModalForms::push([oldFolder](QDialog &d) {
        auto &f = dynamic_cast<TFormOldDataInport &>(d);
        f.LbEditOther->setText(oldFolder);
        f.FrBtnNextClick();
        return f.result() == mrOk ? int(mrOk) : int(mrCancel);
    });
    // The second answer is for TFormHenkan. The mapping answer is pushed before exec is pressed,
    // so it is already queued when the account editor opens during the conversion. The form's own
    // result is returned.
    ModalForms::push([mapping](QDialog &d) {
        auto &h = dynamic_cast<TFormHenkan &>(d);
        if (mapping)
            ModalForms::push([mapping](QDialog &k) { return mapping(dynamic_cast<TFormHenkanKouza &>(k)); });
        h.FrBtnExecClick();
        return h.result();
    });
}

} // namespace Ver1Fixture
