#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class Database;
struct THimokuCaches;

// The journal lines a listing of the data operations finds, as a grid model
// that reads lines only as they are shown: a twenty-year book opens its list
// as fast as a new one.
//
// A listing first reads its first block of lines in order (LIMIT), which is
// all the grid needs to show. The numbers (DATANO) of every line of the
// listing, in order, are read in one pass afterwards (fetchAll: the grid asks
// for it as soon as it is shown, a print or a workbook before they begin);
// from then on rowCount() is the listing's count, and a block of lines is
// read by its numbers whenever a row of it is asked for. Only a few blocks
// are kept, so the memory the grid needs does not grow with the journal.
//
// Columns are the grid's: データＮｏ, 日付, 入金先（借方）, 出金元（貸方）, 数量,
// 金額, 品名, 店名, 使用者, 予約. The display role is the text shown (names with
// their codes while showCodes), the edit role the typed value a print or a
// workbook takes (the number, the date, the quantity, the amount), the
// foreground role the colour of the text.
class TDataOpJournalModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Line
    {
        int dataNo = 0;
        QDate date;
        int kari = 0, kasi = 0, hinmei = 0, shop = 0, person = 0;
        double quantity = 0;
        double amount = 0;
        bool reserved = false;
        QString kariName, kasiName, hinmeiName, shopName, personName;
    };

    // Days are coloured by the holidays of caches.
    TDataOpJournalModel(Database &db, const THimokuCaches &caches, QObject *parent = nullptr);

    // The field names of the columns (the sort keys) and their titles.
    static const QStringList &fieldNames();
    static const QStringList &labels();
    // Lines of a block.
    static constexpr int BlockSize = 200;

    // A new listing: where (conditions on the journal as L, with bound
    // values) and in which order (an expression over L and the name tables
    // KR, KS, HM, SH, PS). Reads the first block; throws EDatabaseError.
    void setListing(const QString &where, const QVariantList &params, const QString &order, bool desc);
    void clear();
    bool isOpen() const { return m_open; }

    // Whether every line of the listing is known (rowCount() is its count).
    bool complete() const { return m_complete; }
    // Reads the numbers of every line of the listing, under a bar with
    // キャンセル once it takes a moment. False when cancelled; throws
    // EDatabaseError.
    bool fetchAll();

    Line line(int row) const;
    // The row of the line with that number, -1 when it is not (yet) known.
    int rowOfDataNo(int dataNo) const;
    // Forgets one line (deleted from the book).
    void removeLine(int row);

    bool showCodes() const { return m_showCodes; }
    void setShowCodes(bool show);
    // The sort arrow after the title of that column (-1: none).
    void setSortColumn(int column, bool desc);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // The listing's count became known, or the listing changed.
    void countChanged();

private:
    QString selectText() const;
    Line readLine(const class Statement &st) const;
    const QVector<Line> &block(int index) const;
    QString cellText(const Line &l, int column) const;

    Database &m_db;
    const THimokuCaches &m_caches;
    QString m_where;
    QVariantList m_params;
    QString m_order;
    bool m_open = false;
    bool m_complete = false;
    bool m_showCodes = true;
    int m_sortColumn = -1;
    bool m_sortDesc = false;
    QVector<Line> m_first;       // the first block, read with the listing
    QVector<int> m_numbers;      // every line's DATANO, in order, once complete
    // Blocks read by number, the most recent last; a few are kept.
    mutable QHash<int, QVector<Line>> m_blocks;
    mutable QList<int> m_recent;
};
