#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>

// One day the diary search found: its row number, its date and the list's
// preview of its text.
struct TMemoHit
{
    int DATANO = 0;
    QDate RECDATE;
    QString MEMOString;
};

// The search's days as the list's two columns (日付, 内容). The cells are made
// when the list asks for them, so a search that finds many days costs only
// the rows in sight; the row headers number the days from 1.
class TMemoHitModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TMemoHitModel(QObject *parent = nullptr);

    void setHits(const QList<TMemoHit> &hits);
    const QList<TMemoHit> &hits() const { return m_hits; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The date column's text: "yy.MM.dd" and the short weekday.
    static QString dateText(const QDate &date);
    // The text column's line: line breaks shown as blanks.
    static QString lineText(const QString &preview);

private:
    QList<TMemoHit> m_hits;
};

// Draws a cell as the standard delegate does, laying its text out once: a
// text that fits its cell is shaped for the one line drawn, instead of once
// to measure the cell, once to see whether to elide and once more to draw.
// A text that does not fit (elided with "…") is left to the standard way.
class TMemoHitDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The list of found days.
class TMemoHitList : public QTableView
{
    Q_OBJECT
public:
    explicit TMemoHitList(QWidget *parent = nullptr);

    TMemoHitModel *hitModel() const { return m_model; }
    int rowCount() const { return m_model->rowCount(); }
    // Shows these days, the list laid out for them at once: the row headers'
    // width and the scroll bar are settled before the list is next drawn, so
    // a search that fills an empty list does not draw the headers and the
    // frame once more when the scroll bar appears.
    void setHits(const QList<TMemoHit> &hits);

private:
    TMemoHitModel *m_model;
};
