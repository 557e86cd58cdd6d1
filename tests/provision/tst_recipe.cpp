// Station recipes: what is refused and why, the defaults of missing keys, the round trip, and
// paths taken from the recipe's folder.
#include "provision/recipe.h"
#include "support/temp_file_dir.h"

#include <QtTest>
#include <future>
#include <sys/stat.h>

class TestRecipe : public QObject {
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("named");   // what the error must say
        QTest::newRow("unknown key") << QByteArray("{\"golden\":\"g.txt\",\"watchh\":true}") << "\"watchh\"";
        QTest::newRow("not JSON") << QByteArray("{\"golden\":") << "not JSON";
        QTest::newRow("not an object") << QByteArray("[\"golden\"]") << "not a JSON object";
        QTest::newRow("bad UTF-8") << QByteArray("{\"station\":\"\xC3(\"}") << "not JSON";
        QTest::newRow("golden a number") << QByteArray("{\"golden\":5}") << "\"golden\"";
        QTest::newRow("ports of numbers") << QByteArray("{\"ports\":[1,2]}") << "\"ports\"";
        QTest::newRow("unique a list") << QByteArray("{\"unique\":[\"x\"]}") << "\"unique\"";
        QTest::newRow("unique without counter") << QByteArray("{\"unique\":{\"设备ID\":\"fixed\"}}") << "{seq:START}";
        QTest::newRow("onlyChanged text") << QByteArray("{\"onlyChanged\":\"yes\"}") << "\"onlyChanged\"";
        QTest::newRow("target negative") << QByteArray("{\"target\":-1}") << "\"target\"";
        QTest::newRow("target fraction") << QByteArray("{\"target\":2.5}") << "\"target\"";
        QTest::newRow("password in URL") << QByteArray("{\"db\":\"postgresql://op:secret@db.local/records\"}") << "password";
        QTest::newRow("password in query") << QByteArray("{\"db\":\"postgres://db.local/records?password=x\"}") << "password";
        QTest::newRow("too deep") << QByteArray("{\"unique\":{\"a\":[[[[[[[[[[]]]]]]]]]]}}") << "nests";
    }
    void refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, named);
        QString error;
        QVERIFY(!ParseRecipe(json, error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    void missingKeysTakeTheDefaults()
    {
        QString error;
        const auto r = ParseRecipe("{\"golden\":\"g.txt\",\"db\":\"postgresql://op@db.local/records\"}", error);
        QVERIFY2(r, qPrintable(error));
        Recipe expected;
        expected.golden = QStringLiteral("g.txt");
        expected.db = QStringLiteral("postgresql://op@db.local/records");
        QVERIFY(*r == expected);
        QCOMPARE(r->script, QStringLiteral("script.js"));
        QCOMPARE(r->db, QStringLiteral("postgresql://op@db.local/records"));
        QVERIFY(ParseRecipe("{}", error));
    }

    void roundTripAndPaths()
    {
        TempFileDir dir;
        Recipe r;
        r.station = QStringLiteral("工位-1");
        r.golden = QStringLiteral("golden.txt");
        r.ports = {QStringLiteral("/dev/ttyUSB*"), QStringLiteral("units/u*")};
        r.tcpHosts = QStringLiteral("hosts.txt");
        r.unique = {{QStringLiteral("设备ID"), QStringLiteral("{seq:10000001}")}, {QStringLiteral("0003"), QStringLiteral("DTU-{seq:01}")}};
        r.units = QStringLiteral("/abs/units.csv");
        r.onlyChanged = true;
        r.target = 500;
        r.printer = QStringLiteral("pdf:labels/");
        const QString path = dir.filePath(QStringLiteral("bench.recipe.json"));
        QString error;
        QVERIFY2(WriteRecipe(path, r, error), qPrintable(error));
        // Chinese stays readable text in the file, the keys keep their order.
        const QByteArray bytes = dir.read(QStringLiteral("bench.recipe.json"));
        QVERIFY(bytes.contains("\"设备ID\": \"{seq:10000001}\""));
        QVERIFY(bytes.indexOf("\"station\"") < bytes.indexOf("\"printer\""));
        const auto back = ReadRecipe(path, error);
        QVERIFY2(back, qPrintable(error));
        QVERIFY(*back == r);
        QCOMPARE(back->unique.first().first, QStringLiteral("设备ID"));

        dir.write(QStringLiteral("hosts.txt"), "# bench TCP units\n127.0.0.1:8888\n");
        StationConfig c;
        QVERIFY2(ApplyRecipe(*back, dir.path(), c, error), qPrintable(error));
        QCOMPARE(c.plan.goldenPath, dir.filePath(QStringLiteral("golden.txt")));
        QCOMPARE(c.plan.scriptPath, dir.filePath(QStringLiteral("script.js")));
        QCOMPARE(c.ports, (QStringList{QStringLiteral("/dev/ttyUSB*"), dir.filePath(QStringLiteral("units/u*"))}));
        QCOMPARE(c.tcpHosts, QStringList{QStringLiteral("127.0.0.1:8888")});
        QCOMPARE(c.unitsFile, QStringLiteral("/abs/units.csv"));
        QCOMPARE(c.db, dir.filePath(QStringLiteral("provision.sqlite")));
        QCOMPARE(c.uniques.size(), 2);
        QCOMPARE(c.uniques.at(1).expand(2), QStringLiteral("DTU-02"));
        QCOMPARE(c.name, QStringLiteral("工位-1"));
        QCOMPARE(c.target, 500);
        QVERIFY(c.plan.onlyChanged);

        // A hosts file that is not there is named.
        dir.write(QStringLiteral("hosts.txt"), QByteArray());
        QFile::remove(dir.filePath(QStringLiteral("hosts.txt")));
        QVERIFY(!ApplyRecipe(*back, dir.path(), c, error));
        QVERIFY2(error.contains(QStringLiteral("hosts.txt")), qPrintable(error));
    }

    void boundedRead()
    {
        TempFileDir dir;
        QString error;
        const QString big = dir.write(QStringLiteral("big.json"), "{\"station\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}");
        QVERIFY(!ReadRecipe(big, error));
        QVERIFY2(error.contains(QStringLiteral("1 MB")), qPrintable(error));
        QVERIFY(!ReadRecipe(dir.filePath(QStringLiteral("none.json")), error));
        QVERIFY2(error.contains(QStringLiteral("none.json")), qPrintable(error));
        QVERIFY(!ReadRecipe(dir.path(), error));

        // A FIFO nobody writes to is refused within seconds, not waited on for ever.
        const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        auto read = std::async(std::launch::async, [fifo] {
            QString why;
            return ReadRecipe(fifo, why).has_value();
        });
        const bool ended = read.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!ended) {
            // Let the waiting reader go before failing.
            QFile writer(fifo);
            QVERIFY(writer.open(QIODevice::WriteOnly));
        }
        QVERIFY(ended);
        QVERIFY(!read.get());
    }
};

QTEST_GUILESS_MAIN(TestRecipe)
#include "tst_recipe.moc"
