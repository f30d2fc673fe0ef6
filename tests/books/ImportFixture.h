#pragma once

// A book from the shipped template, open in the data module, for the import
// and export tests; and a snapshot of every table to compare books row by row.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "BookFixture.h"
#include "engine/HimokuCache.h"
#include "imexport/FormProgress.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"

namespace ImportFixture {

// Every row of every table of the book as text, table by table.
inline QStringList snapshot(Database &db)
{
    QStringList rows;
    for (const QString &table : db.tableNames()) {
        // The kept totals have no row numbers; they list in their key's order.
        const QString order = KeptTotalsNames::table() == table ? QString() : QStringLiteral(" ORDER BY rowid");
        Statement st(db, QStringLiteral("SELECT * FROM \"%1\"%2").arg(table, order));
        while (st.next()) {
            QStringList cells{table};
            for (int c = 0; c < st.columnCount(); ++c)
                cells << (st.isNull(c) ? QStringLiteral("<null>") : st.textValue(c));
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Presses a progress window's キャンセル as a user does, once it shows the
// step named: started before the step, it watches from the event loop the
// progress itself keeps turning. shown() tells whether it pressed.
class CancelWhenShown : public QObject
{
public:
    CancelWhenShown(TFormProgress *progress, const QString &step) : m_progress(progress), m_step(step)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_progress->isVisible() || m_progress->LbCaption->text() != m_step)
                return;
            m_shown = true;
            m_timer.stop();
            QTest::mouseClick(m_progress->BtnCancel, Qt::LeftButton);
        });
        m_timer.start(0);
    }
    bool shown() const { return m_shown; }

private:
    TFormProgress *m_progress;
    QString m_step;
    QTimer m_timer;
    bool m_shown = false;
};

inline int scalarInt(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

inline QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

} // namespace ImportFixture
