#pragma once

// A book from the shipped template, open in the session, for the import
// and export tests; and a snapshot of every table to compare books row by row.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "BookFixture.h"
#include "engine/HimokuCache.h"
#include "dialogs/ModalForm.h"
#include "imexport/FormProgress.h"
#include "imexport/FormSelectAite.h"
#include "imexport/FormZei.h"
#include "imexport/ImportRun.h"
#include "platform/db/Database.h"
#include "platform/db/KeptTotalsNames.h"
#include "platform/ui/Dialogs.h"

namespace ImportFixture {

// A place of its own with a book from the shipped template open in the data
// module, and the files a test writes for the import beside it.
struct ImportPlace : BookFixture::BookPlace
{
    Database &db() { return dm->bookData().MainDatabase; }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = env->path(name);
        TestEnv::writeFile(path, bytes);
        return path;
    }
    bool openBook()
    {
        openPlace();
        QString folder = makeBook(QStringLiteral("家計簿"));
        return !folder.isEmpty() && dm->OpenBook(QStringLiteral("家計簿"), folder);
    }
};

// A statement run with the columns 日付, 入金先, 出金元, 金額 (and more when given).
inline void twoCategoryMap(TImportRun &run, int columns)
{
    run.ResetSlots();
    run.ImportColumnMap[4] = 0;
    run.ImportColumnMap[6] = 1;
    run.ImportColumnMap[7] = 2;
    run.ImportColumnMap[10] = 3;
    run.ExpectedCount = columns;
    run.AmountColumnMode = true;
    run.SingleCategoryMode = false;
}

// The book's journal lines in number order, the columns given.
inline QList<QVariantList> masterRows(Database &db,
                                      const QString &columns = QStringLiteral("RECDATE, KARICODE, KASICODE, KINGAKU"))
{
    QList<QVariantList> rows;
    Statement st(db, QStringLiteral("SELECT %1 FROM Master WHERE DATANO > 0 ORDER BY DATANO").arg(columns));
    while (st.next()) {
        QVariantList r;
        for (int c = 0; c < st.columnCount(); ++c)
            r << st.value(c);
        rows << r;
    }
    return rows;
}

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

// Answers the import's tax dialog with its OK, and its counterpart dialog
// with the account named, as the user does.
inline void acceptZei()
{
    ModalForms::push([](QDialog &d) {
        dynamic_cast<TFormZei &>(d).BtnOKClick();
        return int(mrOk);
    });
}
inline void acceptAite(const QString &name)
{
    ModalForms::push([name](QDialog &d) {
        auto &f = dynamic_cast<TFormSelectAite &>(d);
        f.CmbBoxAite->setCurrentText(name);
        return f.BtnOKClick() ? int(mrOk) : int(mrCancel);
    });
}

inline QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

} // namespace ImportFixture
