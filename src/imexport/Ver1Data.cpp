/*
 * Loads a first-version data folder whole before anything is converted. read first confirms that
 * all eleven files exist, then reads each one through Ver1Table::read with the fields it must
 * have, and last takes three values from the settings file. Before each table it calls watch's
 * OnTable with the number already read. Errors from Ver1Table::read, including cancellation, pass
 * straight out, so a partly read folder never yields a Ver1Data.
 */
#include "imexport/Ver1Data.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "engine/Utils.h"
#include "platform/system/ShiftJis.h"

// read addresses these by index (0 to 10), so reordering this list changes which table lands in
// which member.
const QStringList Ver1Data::RequiredFiles = {
    QStringLiteral("支出分類名.db"), QStringLiteral("支出データ.db"), QStringLiteral("支出予算.db"),
    QStringLiteral("収入分類名.db"), QStringLiteral("収入データ.db"), QStringLiteral("収入予算.db"),
    QStringLiteral("献立.db"),       QStringLiteral("購入者.db"),     QStringLiteral("消費税率.db"),
    QStringLiteral("店名.db"),       QStringLiteral("品名.db")};

const QString Ver1Data::SettingsFileName = QStringLiteral("PomuNuro.ini");

namespace {

// The first version wrote its settings file in Shift-JIS; only section
// "設定" is read, line by line.
void readSettings(Ver1Data &data)
{
    QFile file(JoinPath(data.folder, Ver1Data::SettingsFileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Splitting on any of the three line endings parses CRLF, CR or LF files alike.
    const QStringList lines = fromShiftJis(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    bool inSection = false;
    for (QString line : lines) {
        line = line.trimmed();
        // Each section header turns inSection on or off, so keys under any other section are
        // ignored, even when that section comes after "設定".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed() == QStringLiteral("設定");
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 drops lines with no '=' and lines with an empty key; for example "=1" has eq 0
        // and is skipped.
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated key overwrites the earlier value; unknown keys are ignored.
        if (key == QStringLiteral("消費税計算"))
            data.taxCalc = value;
        else if (key == QStringLiteral("収入締め日"))
            data.iriSimebi = value;
        else if (key == QStringLiteral("支出締め日"))
            data.deruSimebi = value;
    }
}

} // namespace

QString Ver1Data::MissingFile(const QString &folder)
{
    for (const QString &name : RequiredFiles) {
        // Files are checked in RequiredFiles order, so the name returned is the first missing one
        // in that order.
        if (!QFileInfo::exists(JoinPath(folder, name)))
            return name;
    }
    return QString();
}

Ver1Data Ver1Data::read(const QString &folder, Ver1ReadWatch *watch)
{
    // The existence check runs before any table is read, so a missing file fails before the reader
    // program is started.
    const QString missing = MissingFile(folder);
    if (!missing.isEmpty())
        throw EVer1DataError(missing + QStringLiteral(" がありません。"));
    const QString bunrui = QStringLiteral("分類名");
    const QString date = QStringLiteral("日付");
    const QString amount = QStringLiteral("金額");
    const QStringList dataFields = {bunrui, date, amount, QStringLiteral("店名"), QStringLiteral("品名"),
                                    QStringLiteral("購入者")};
    Ver1Data d;
    d.folder = folder;
    int done = 0;
    // OnTable is called before each read with the count already done: the first call passes 0 of
    // 11 and the last passes 10 of 11.
    auto table = [&](int file, const QStringList &required) {
        if (watch && watch->OnTable)
            watch->OnTable(RequiredFiles.at(file), done, int(RequiredFiles.size()));
        ++done;
        return Ver1Table::read(folder, RequiredFiles.at(file), required, watch);
    };
    d.deruBunrui = table(0, {bunrui});
    d.deruData = table(1, dataFields);
    d.deruYosan = table(2, {bunrui, date, amount});
    d.iriBunrui = table(3, {bunrui});
    d.iriData = table(4, dataFields);
    d.iriYosan = table(5, {bunrui, date, amount});
    d.kondate = table(6, {date, QStringLiteral("献立")});
    d.person = table(7, {QStringLiteral("購入者")});
    d.zei = table(8, {QStringLiteral("適用開始日"), QStringLiteral("税率")});
    d.shop = table(9, {bunrui, QStringLiteral("店名")});
    // "詳細品名" came with a later release of the first version; without it
    // every item is one-level.
    d.hinmei = table(10, {bunrui, QStringLiteral("品名")});
    // Settings are read last; a missing settings file leaves the three values empty.
    readSettings(d);
    return d;
}
