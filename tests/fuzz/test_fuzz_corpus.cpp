#include "fuzz_targets.h"

#include "base/errors.h"
#include "support/app_test.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtTest/QTest>

// Every committed seed of every fuzz target, replayed with the normal build:
// the inputs that once cost too much stay fixed.
class TestFuzzCorpus final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Fuzz::prepare(); }

    void replays_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const Fuzz::Target &target : Fuzz::targets()) {
            const QDir corpus(QStringLiteral(FUZZ_CORPUS_DIR "/") + QString::fromLatin1(target.name));
            const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
            QVERIFY2(!seeds.isEmpty(), target.name);
            for (const QString &seed : seeds)
                QTest::addRow("%s/%s", target.name, qPrintable(seed))
                    << QString::fromLatin1(target.name) << corpus.filePath(seed);
        }
    }
    void replays()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        try {
            Fuzz::find(qPrintable(target))->run(bytes);
        } catch (const AppException &) {
            // the application's own refusal
        }
    }

    // Every folder of the corpus belongs to a target.
    void corpusFoldersHaveTargets()
    {
        const QDir corpus(QStringLiteral(FUZZ_CORPUS_DIR));
        for (const QString &folder : corpus.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(Fuzz::find(qPrintable(folder)), qPrintable(folder));
    }
};

APP_TEST(TestFuzzCorpus)
#include "test_fuzz_corpus.moc"
