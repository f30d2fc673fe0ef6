/*
 * Tests the category and account picker dialog against a seeded book. Each test run opens the
 * book, inserts extra Himoku rows and builds a TDatModSql over its database. The test sets the
 * picker's operation and list kind, then runs exec three times; each time an onNextModal callback
 * checks or changes the combo and clicks OK or Cancel. Cleanup resets m_sql before closing the
 * book, so it never outlives the database it was built on.
 */
#include <QtTest>

#include <memory>

#include <QComboBox>
#include <QLabel>

#include "BookFixture.h"
#include "ComboItems.h"
#include "NextModal.h"
#include "chooser/FormSelecterHimoku.h"
#include "dialogs/EngineDialogs.h"
#include "engine/DatModSql.h"
#include "platform/db/Database.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

// The category picker over the seed book plus categories: income 101 給与;
// expense 202 住居 (POS 1), 201 食費 (POS 2), hidden 203 旧費目 (POS 3); credit
// card 301 (BUNRUI 9). Seed: hidden groups 1..3 (BUNRUI 1..3, POS 0), hidden
// 11..13 (BUNRUI 0, POS -1), cash 100.
class TestCategoryPicker : public QObject
{
    Q_OBJECT

    BookFixture::SeedBook m_book;
    Database &db() { return m_book.db; }
    std::unique_ptr<TDatModSql> m_sql;

    void addHimoku(int code, int pos, const QString &name, int bunrui, bool visible = true)
    {
        // Binds the five values to placeholders 1..5 in column order; TOKUBETU is always 0.
        Statement st(db(), u"INSERT INTO Himoku (CODE, POS, NAME, BUNRUI, VISIBLE, TOKUBETU) VALUES (?, ?, ?, ?, ?, 0)"_s);
        const QVariantList values{code, pos, name, bunrui, visible};
        for (int i = 0; i < values.size(); ++i)
            st.bind(i + 1, values.at(i));
        st.exec();
    }

private slots:
    void init()
    {
        m_book.open();
        addHimoku(101, 5, u"給与"_s, 1);
        addHimoku(202, 1, u"住居"_s, 2);
        addHimoku(201, 2, u"食費"_s, 2);
        addHimoku(203, 3, u"旧費目"_s, 2, false);
        addHimoku(301, 4, u"カード"_s, 9);
        m_sql = std::make_unique<TDatModSql>(db(), DialogWindows::shared());
    }
    void cleanup()
    {
        m_sql.reset();
        m_book.close();
    }

    void categoryPicker_data()
    {
        QTest::addColumn<int>("listKind");
        QTest::addColumn<QList<int>>("codes");
        // Expected combo codes in display order. Kind 9 differs from the journal list only by
        // lacking 13. Income 101 appears in neither list, while hidden 203 appears in both.
        QTest::newRow("journal") << 2 << QList<int>{11, 13, 2, 202, 201, 203, 3, 100, 301};
        QTest::newRow("list kind 9") << 9 << QList<int>{11, 2, 202, 201, 203, 3, 100, 301};
    }
    void categoryPicker()
    {
        QFETCH(int, listKind);
        TFormSelecterHimoku form(m_sql.get());
        // Operations 3 and 7 give the same title, and the last operation set is the one kept.
        form.SetOperation(3);
        QCOMPARE(form.LbTitle->text(), u"移動先の費目・口座を選択肢ください。"_s);
        form.SetOperation(7);
        QCOMPARE(form.LbTitle->text(), u"移動先の費目・口座を選択肢ください。"_s);
        QCOMPARE(form.operation(), uint8_t(7));
        form.SetListKind(uint8_t(listKind));
        int code = 0;
        int result = 0;
        // Runs once the dialog is shown modally, so the combo is inspected while exec is blocking.
        onNextModal([&](QWidget *) {
            QTEST(codesOf(*form.CmbBoxHimoku), "codes");
            // OK without a choice.
            form.ShapeBtnOK->click();
        });
        result = form.exec();
        code = form.GetSelectedCode();
        QCOMPARE(result, int(mrOk));
        // OK with no combo selection returns mrOk but yields code -1.
        QCOMPARE(code, -1);

        onNextModal([&](QWidget *) {
            form.CmbBoxHimoku->setCurrentIndex(form.CmbBoxHimoku->findText(u"食費"_s));
            form.ShapeBtnOK->click();
        });
        QCOMPARE(form.exec(), int(mrOk));
        QCOMPARE(form.GetSelectedCode(), 201);
        // The Cancel button makes exec return mrCancel.
        onNextModal([&](QWidget *) { form.ShapeBtnCancel->click(); });
        QCOMPARE(form.exec(), int(mrCancel));
    }
};

QTEST_MAIN(TestCategoryPicker)
#include "tst_categorypicker.moc"
