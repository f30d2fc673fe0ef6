#include <QtTest>

#include "TestEnv.h"
#include "engine/MyRegistryIniFile.h"
#include "platform/settings/MemIniFile.h"

using namespace Qt::StringLiterals;

// The defaults a page's first showing seeds into the user's store reach the
// disk together, once, when the page says so; a write of its own in between
// goes out at once with what was held.
class TestHeldSeeds : public QObject
{
    Q_OBJECT

    // What another reader of the file sees.
    static QString onDisk(const QString &path, const QString &key)
    {
        return MemIniFile(path).readString(u"Page"_s, key, u"<missing>"_s);
    }

private slots:
    void seedsGoOutTogether()
    {
        TestEnv env;
        const QString path = env.path(u"reg.ini"_s);
        TMyRegistryIniFile reg(path);
        {
            TMyRegistryIniFile::HeldSeeds seeds(&reg);
            QCOMPARE(reg.ReadOrWriteInteger(u"Page"_s, u"Width"_s, 120), 120);
            QCOMPARE(reg.ReadOrWriteBool(u"Page"_s, u"Chart"_s, true), true);
            QCOMPARE(onDisk(path, u"Width"_s), u"<missing>"_s);
            // Read again, held: the stored value.
            QCOMPARE(reg.ReadOrWriteInteger(u"Page"_s, u"Width"_s, 999), 120);
            seeds.flush();
            QCOMPARE(onDisk(path, u"Width"_s), u"120"_s);
            QCOMPARE(onDisk(path, u"Chart"_s), u"1"_s);
            // After the flush, held again until the end.
            reg.ReadOrWriteString(u"Page"_s, u"Name"_s, u"通帳"_s);
            QCOMPARE(onDisk(path, u"Name"_s), u"<missing>"_s);
        }
        QCOMPARE(onDisk(path, u"Name"_s), u"通帳"_s);
        // Nothing held: a seed is on disk at once, as always.
        reg.ReadOrWriteInteger(u"Page"_s, u"Height"_s, 80);
        QCOMPARE(onDisk(path, u"Height"_s), u"80"_s);
    }

    void ownWriteGoesOutAtOnce()
    {
        TestEnv env;
        const QString path = env.path(u"reg.ini"_s);
        TMyRegistryIniFile reg(path);
        TMyRegistryIniFile::HeldSeeds seeds(&reg);
        reg.ReadOrWriteInteger(u"Page"_s, u"Width"_s, 120);
        reg.WriteIntegerAndUpdate(u"Page"_s, u"Split"_s, 300);
        QCOMPARE(onDisk(path, u"Split"_s), u"300"_s);
        QCOMPARE(onDisk(path, u"Width"_s), u"120"_s);
    }
};

QTEST_GUILESS_MAIN(TestHeldSeeds)
#include "tst_heldseeds.moc"
