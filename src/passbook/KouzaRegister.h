#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include "figures/KouzaRegisterLines.h"
#include "passbook/KouzaRegisterColumns.h"
#include "platform/db/Currency.h"

class Database;

// The passbook register as the grid shows it: the lines of one subject
// (TKouzaRegisterLines, in figures/) in date order, each with the amount on
// the 入金 or 出金 side and the balance after it. Names come from the
// category caches, and those of items, shops and persons from their tables,
// read for the lines shown: a book names thousands of items, a register
// shows a month of one account. Its columns are those of
// KouzaRegisterColumns(), a section for each.
class TKouzaRegister : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The register of the book whose category caches these are; the caches
    // outlive the register.
    explicit TKouzaRegister(const THimokuCaches &caches, QObject *parent = nullptr);

    // Reads the subject's lines and computes their balances
    // (TKouzaRegisterLines::Open) with the names of their items, shops and
    // persons; engine errors propagate and leave the register closed.
    void Open(Database &db, const TRegisterSubject &subject);
    void Close();
    bool IsOpen() const { return m_lines.IsOpen(); }

    // The lines shown, with their balances and totals.
    const TKouzaRegisterLines &Lines() const { return m_lines; }
    // The category and holiday caches of the book the register reads.
    const THimokuCaches &Caches() const { return *m_caches; }
    const QList<TRegisterRow> &Rows() const { return m_lines.Rows(); }
    const TRegisterSubject &Subject() const { return m_lines.Subject(); }
    Currency NyukinTotal() const { return m_lines.NyukinTotal(); }
    Currency SyukkinTotal() const { return m_lines.SyukkinTotal(); }
    Currency Difference() const { return m_lines.Difference(); }
    Currency EndBalance() const { return m_lines.EndBalance(); }
    int RowOnOrBefore(const QDate &date) const { return m_lines.RowOnOrBefore(date); }
    int LastRowOnOrBefore(const QDate &day) const { return m_lines.LastRowOnOrBefore(day); }
    QList<TChartDay> ChartDays() const { return m_lines.ChartDays(); }

    QString KariName(int row) const;
    QString KasiName(int row) const;
    QString HinmeiName(int code) const { return m_hinmei.value(code); }
    QString ShopName(int code) const { return m_shop.value(code); }
    QString PersonName(int code) const { return m_person.value(code); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The names the lines hold that are not known yet; names read in
    // another state of the book are forgotten first.
    void loadNames(Database &db);

    const THimokuCaches *m_caches;
    TKouzaRegisterLines m_lines;
    QHash<int, QString> m_hinmei, m_shop, m_person;
    TBookStamp m_namesRead;
};
